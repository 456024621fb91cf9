#pragma once

#include "Loaded.h"
#include "PaneModels.h"

#include <QLineEdit>

#include <cstdint>
#include <memory>

class QCompleter;

namespace quendral::view {

/// The field that finds a gate by its number in the map or a net by its id, offering the ids
/// that hold what is typed (in any letter case). Enter, or a chosen offer, goes there.
class FindBox final : public QLineEdit {
    Q_OBJECT
public:
    explicit FindBox(QWidget *parent);
    /// Finds in `loaded` from now on (nothing while it is null); the field is emptied.
    void setLoaded(std::shared_ptr<const Loaded> loaded);

signals:
    void gateFound(std::uint32_t gate);
    void netFound(std::uint32_t net);
    void notFound(const QString &text);

private:
    void find(const QString &text);
    std::uint32_t netOf(const QString &text) const;

    std::shared_ptr<const Loaded> loaded_;
    NetModel offers_;
    QCompleter *completer_ = nullptr;
};

} // namespace quendral::view
