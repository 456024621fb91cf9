#pragma once

#include <quendral/netlist/Netlist.h>

#include <QObject>

#include <cstdint>

namespace quendral::view {

/// What the user has chosen, shared by the drawing and every pane: a gate (its index in the
/// netlist, document order) and a net, each `none` when nothing of that kind is chosen. Choosing
/// a gate clears the net and the other way round.
class Selection final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    std::uint32_t gate() const noexcept { return gate_; }
    std::uint32_t net() const noexcept { return net_; }

    /// Chooses `gate` (or `net`); `origin` is the widget that chose, so that it need not follow
    /// itself. Nothing happens when the choice stays as it is.
    void chooseGate(std::uint32_t gate, const QObject *origin = nullptr);
    void chooseNet(std::uint32_t net, const QObject *origin = nullptr);
    void clear(const QObject *origin = nullptr);

signals:
    void changed(const QObject *origin);

private:
    void set(std::uint32_t gate, std::uint32_t net, const QObject *origin);
    std::uint32_t gate_ = netlist::none;
    std::uint32_t net_ = netlist::none;
};

} // namespace quendral::view
