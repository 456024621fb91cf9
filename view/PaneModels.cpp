/*
 * Presents a loaded network to Qt views through three read-only models: its problems as a table,
 * its nets as a list that can be filtered, and the drivers and readers of one net. Each model
 * shares ownership of the `Loaded` it shows and reads texts from it on demand, so little is
 * copied. Changes of content go through a model reset, which makes views drop their old indexes.
 * For nets and net ends, `Qt::UserRole` gives the number behind a row: the net's index, or the
 * drawing element of the terminal.
 */
#include "PaneModels.h"

#include "DrawingPoints.h"

#include <quendral/layout/Symbols.h>

#include <algorithm>

namespace quendral::view {

void ProblemModel::setLoaded(std::shared_ptr<const Loaded> loaded) {
    beginResetModel();
    loaded_ = std::move(loaded);
    endResetModel();
}

int ProblemModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() || !loaded_ ? 0 : static_cast<int>(loaded_->problems.size());
}

int ProblemModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant ProblemModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    // `loaded_` is not tested here: without it `rowCount` is 0, so a view has no valid index to
    // ask with.
    const ProblemList::Entry &problem = loaded_->problems[row];
    switch (index.column()) {
    case 0:
        return problem.severity == Problem::Severity::Error ? tr("chyba") : tr("varování");
    case 1:
        if (problem.place.line == 0) // a converter's warning: its text says where
            return QString();
        return QStringLiteral("%1:%2").arg(problem.place.line).arg(problem.place.column);
    // The description is followed by the problem's code in brackets, as in "text [code]".
    default: {
        const std::string_view text = loaded_->problems.text(row);
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())) +
               QStringLiteral(" [") +
               QString::fromUtf8(problem.code.data(), static_cast<qsizetype>(problem.code.size())) +
               QLatin1Char(']');
    }
    }
}

QVariant ProblemModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers go to the base class, which numbers the rows from 1.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case 0:
        return tr("Závažnost");
    case 1:
        return tr("Místo");
    default:
        return tr("Popis");
    }
}

// The filter outlives a change of network and is applied to the new one at once.
void NetModel::setLoaded(std::shared_ptr<const Loaded> loaded) {
    loaded_ = std::move(loaded);
    refill();
}

void NetModel::setFilter(const QString &text) {
    // The filter is kept twice: as UTF-8 to compare with ids byte by byte, and as a `QString` for
    // Qt's comparison of letters beyond ASCII.
    filter_ = text.toStdString();
    filterText_ = text;
    refill();
}

namespace {

bool isAscii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/// Whether `id` holds `lowered` (ASCII, in lower case) in any letter case.
bool holdsIgnoringCase(std::string_view id, std::string_view lowered) {
    // Only the characters of `id` are lowered, so `lowered` must already be in lower case. The
    // test for an empty `lowered` is needed for an empty `id`, where a successful search also ends
    // at `end()`.
    return std::ranges::search(id, lowered, [](char a, char b) { return lowerAscii(a) == b; })
                   .begin() != id.end() ||
           lowered.empty();
}

bool equalIgnoringCase(std::string_view id, std::string_view lowered) {
    // A text of the same length that holds the other is equal to it.
    return id.size() == lowered.size() && holdsIgnoringCase(id, lowered);
}

} // namespace

// With an empty filter `nets_` stays empty and row numbers are net indexes themselves, so listing
// every net of a large netlist takes no memory here.
void NetModel::refill() {
    beginResetModel();
    nets_.clear();
    nets_.shrink_to_fit();
    leading_ = 0;
    if (loaded_ && !filter_.empty())
        findNets();
    endResetModel();
}

// Leaves `nets_` as `leading_` equal ids followed by the other matches in ascending net order,
// which `rowOfNet` relies on. Example: the filter "clk" over nets 0 "CLK", 1 "clk_en", 2 "clk" and
// 3 "aclk" gives 2, 0, 1, 3 with `leading_` = 2.
void NetModel::findNets() {
    const auto &netlist = *loaded_->netlist;
    // Ids that equal the text come first: the exact one, then those in another letter case.
    std::vector<std::uint32_t> exact;
    std::vector<std::uint32_t> otherCase;
    auto take = [&](std::uint32_t net, bool equal) {
        if (!equal)
            nets_.push_back(net);
        else if (netlist.netId(layout::NetIndex(net)) == filter_)
            exact.push_back(net);
        else
            otherCase.push_back(net);
    };
    // An ASCII filter can be matched on the raw bytes, because in UTF-8 the bytes of other
    // characters are all 0x80 or above. That saves making a `QString` for each net.
    if (isAscii(filter_)) {
        std::string lowered = filter_;
        std::ranges::transform(lowered, lowered.begin(), lowerAscii);
        for (std::uint32_t net = 0; net < netlist.netCount(); ++net)
            if (const auto id = netlist.netId(layout::NetIndex(net));
                holdsIgnoringCase(id, lowered))
                take(net, equalIgnoringCase(id, lowered));
    } else {
        for (std::uint32_t net = 0; net < netlist.netCount(); ++net) {
            const auto id = netlist.netId(layout::NetIndex(net));
            const QString text = QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size()));
            if (text.contains(filterText_, Qt::CaseInsensitive))
                take(net, text.compare(filterText_, Qt::CaseInsensitive) == 0);
        }
    }
    // Counted before the merge, as `exact` takes in `otherCase` on the next line.
    leading_ = exact.size() + otherCase.size();
    exact.insert(exact.end(), otherCase.begin(), otherCase.end());
    nets_.insert(nets_.begin(), exact.begin(), exact.end());
}

std::uint32_t NetModel::netAt(int row) const {
    // The same test of the filter as in `rowCount` and `rowOfNet`; the three must agree on what a
    // row means.
    return filter_.empty() ? static_cast<std::uint32_t>(row) : nets_[static_cast<std::size_t>(row)];
}

int NetModel::rowCount(const QModelIndex &parent) const {
    if (parent.isValid() || !loaded_)
        return 0;
    return static_cast<int>(filter_.empty() ? loaded_->netlist->netCount() : nets_.size());
}

QVariant NetModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid())
        return {};
    const std::uint32_t net = netAt(index.row());
    if (role == Qt::UserRole)
        return net;
    if (role != Qt::DisplayRole)
        return {};
    const auto id = loaded_->netlist->netId(layout::NetIndex(net));
    return QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size()));
}

// The inverse of `netAt`; -1 when the net does not exist or the filter leaves it out. The leading
// ids are not in order as a whole and are searched one by one, while the rest is sorted and allows
// a binary search.
int NetModel::rowOfNet(std::uint32_t net) const {
    if (!loaded_ || net >= loaded_->netlist->netCount())
        return -1;
    if (filter_.empty())
        return static_cast<int>(net);
    const auto rest = nets_.begin() + static_cast<std::ptrdiff_t>(leading_);
    if (const auto lead = std::find(nets_.begin(), rest, net); lead != rest)
        return static_cast<int>(lead - nets_.begin());
    const auto at = std::lower_bound(rest, nets_.end(), net);
    return at != nets_.end() && *at == net ? static_cast<int>(at - nets_.begin()) : -1;
}

void NetEndsModel::setLoaded(std::shared_ptr<const Loaded> loaded) {
    beginResetModel();
    loaded_ = std::move(loaded);
    // A net index means nothing in another network, so the choice is cleared; `setNet` has to come
    // after `setLoaded`.
    net_ = netlist::none;
    endResetModel();
}

void NetEndsModel::setNet(std::uint32_t net) {
    if (net == net_)
        return;
    beginResetModel();
    // An index out of range, or any index without a network, becomes `none` and shows no rows. The
    // other methods can then use `net_` without testing its range.
    net_ = loaded_ && net < loaded_->netlist->netCount() ? net : netlist::none;
    endResetModel();
}

int NetEndsModel::rowCount(const QModelIndex &parent) const {
    if (parent.isValid() || net_ == netlist::none)
        return 0;
    const auto &netlist = *loaded_->netlist;
    return static_cast<int>(netlist.drivers(layout::NetIndex(net_)).size() +
                            netlist.readers(layout::NetIndex(net_)).size());
}

// Rows list the drivers first, then the readers. With 1 driver and 3 readers, row 0 is the driver
// and row 2 is reader 1.
layout::Terminal NetEndsModel::terminalAt(int row) const {
    const auto &netlist = *loaded_->netlist;
    const auto drivers = netlist.drivers(layout::NetIndex(net_));
    const auto at = static_cast<std::size_t>(row);
    return at < drivers.size() ? drivers[at]
                               : netlist.readers(layout::NetIndex(net_))[at - drivers.size()];
}

QVariant NetEndsModel::data(const QModelIndex &index, int role) const {
    // With no net chosen `rowCount()` is 0, so this also keeps `terminalAt` from looking up
    // `none`.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const layout::Terminal terminal = terminalAt(index.row());
    if (role == Qt::UserRole)
        return static_cast<std::uint32_t>(loaded_->drawing->elementOf(terminal));
    if (role != Qt::DisplayRole)
        return {};
    const auto drivers = loaded_->netlist->drivers(layout::NetIndex(net_));
    // The same split as in `terminalAt`: rows below the number of drivers drive the net.
    return describe(terminal, static_cast<std::size_t>(index.row()) < drivers.size());
}

QString NetEndsModel::describe(layout::Terminal terminal, bool driver) const {
    const auto &netlist = *loaded_->netlist;
    const QString role = driver ? tr("budí") : tr("čte");
    switch (netlist.terminalKind(terminal)) {
    case layout::Netlist::TerminalKind::Input:
        // Both texts go in with one `arg` call, so a "%1" or "%2" inside a net id is not taken for
        // a place to fill.
        return tr("%1: vstup sítě %2").arg(role, textOf(netlist.netId(netlist.netOf(terminal))));
    case layout::Netlist::TerminalKind::Output:
        return tr("%1: výstup sítě %2").arg(role, textOf(netlist.netId(netlist.netOf(terminal))));
    case layout::Netlist::TerminalKind::GatePin:
        break;
    }
    const layout::GateIndex gate = netlist.gateOfPin(terminal);
    // The gate's label goes in last, so no later `arg` can replace a percent sequence inside it.
    return tr("%1: hradlo %2 (%3)")
        .arg(role)
        .arg(netlist.gateNumber(gate))
        .arg(textOf(layout::boxLabel(netlist.gateType(gate))));
}

} // namespace quendral::view
