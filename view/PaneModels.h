#pragma once

#include "Loaded.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>

#include <memory>
#include <vector>

namespace quendral::view {

/// The problems of the shown network as a table: severity, place (line:column), text. Rows are
/// made when shown, so a million problems cost only their records.
class ProblemModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setLoaded(std::shared_ptr<const Loaded> loaded);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::shared_ptr<const Loaded> loaded_;
};

/// The nets of the shown network whose ids contain a searched text in any letter case: those
/// whose id is the text come first (exactly so before another letter case), the others follow
/// in order of first appearance. The row's data (Qt::UserRole) is the net's number.
class NetModel final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setLoaded(std::shared_ptr<const Loaded> loaded);
    /// Keeps the nets whose ids contain `text` in any letter case (all for an empty text).
    void setFilter(const QString &text);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    /// The row of `net`, -1 when it is filtered out.
    int rowOfNet(std::uint32_t net) const;

private:
    void refill();
    void findNets();
    std::uint32_t netAt(int row) const;
    std::shared_ptr<const Loaded> loaded_;
    std::string filter_;
    QString filterText_;
    /// The nets whose ids hold the filter, the leading ones first, the rest in order; without
    /// a filter every net is a row, in order.
    std::vector<std::uint32_t> nets_;
    std::size_t leading_ = 0; ///< how many of nets_ equal the filter
};

/// The drivers, then the readers, of one net: a row per terminal, in the netlist's order. The
/// row's data (Qt::UserRole) is the drawing element of its gate or port.
class NetEndsModel final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setLoaded(std::shared_ptr<const Loaded> loaded);
    /// Shows the ends of `net` (none: no rows).
    void setNet(std::uint32_t net);
    std::uint32_t net() const noexcept { return net_; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    /// The terminal of a row.
    layout::Terminal terminalAt(int row) const;

private:
    QString describe(layout::Terminal terminal, bool driver) const;
    std::shared_ptr<const Loaded> loaded_;
    std::uint32_t net_ = netlist::none;
};

} // namespace quendral::view
