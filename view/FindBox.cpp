/*
 * Finds a gate by its number or a net by its id and reports the outcome by signal. Typing filters
 * the offers, which the completer shows as they are; picking one, or pressing Enter with the list
 * closed, runs find(). A number within the gate count wins over a net of the same name.
 */
#include "FindBox.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QListView>

namespace quendral::view {

using layout::none;

FindBox::FindBox(QWidget *parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("findBox"));
    setPlaceholderText(tr("Hradlo č. nebo síť…"));
    setToolTip(tr("Najít hradlo podle čísla v mapě nebo síť podle id (Ctrl+F)"));
    setClearButtonEnabled(true);
    setMaximumWidth(260);
    // The offers are the nets the model keeps for the text, so the completer shows them all as
    // they are; a million ids are never copied into a list of strings.
    completer_ = new QCompleter(&offers_, this);
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setMaxVisibleItems(12);
    if (auto *list = qobject_cast<QListView *>(completer_->popup()))
        list->setUniformItemSizes(true);
    setCompleter(completer_);
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        offers_.setFilter(text);
        if (!text.isEmpty() && offers_.rowCount() > 0)
            completer_->complete();
    });
    connect(completer_, qOverload<const QString &>(&QCompleter::activated), this,
            [this](const QString &text) { find(text); });
    // With the list open, Enter is left to the completer, whose activated() runs the search, so it
    // does not run twice.
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (!completer_->popup()->isVisible())
            find(text().trimmed());
    });
}

void FindBox::setLoaded(std::shared_ptr<const Loaded> loaded) {
    loaded_ = loaded;
    clear();
    // clear() does not emit textEdited, so the filter has to be reset by hand.
    offers_.setFilter(QString());
    offers_.setLoaded(std::move(loaded));
}

std::uint32_t FindBox::netOf(const QString &text) const {
    const auto &netlist = *loaded_->netlist;
    const std::uint32_t net = netlist.netNamed(text.toStdString());
    if (net != none)
        return net;
    // In another letter case: the first offer when its id is the text.
    if (offers_.rowCount() > 0) {
        // Relies on find() having set the filter to this same text just before. The offer's
        // UserRole data is the net's index.
        const QModelIndex first = offers_.index(0, 0);
        if (first.data().toString().compare(text, Qt::CaseInsensitive) == 0)
            return first.data(Qt::UserRole).toUInt();
    }
    return none;
}

void FindBox::find(const QString &text) {
    if (!loaded_ || text.isEmpty())
        return;
    const auto &netlist = *loaded_->netlist;
    bool isNumber = false;
    const qulonglong number = text.toULongLong(&isNumber);
    // With 100 gates, "100" is a gate, while "0" and "101" are looked up as nets.
    if (isNumber && number >= 1 && number <= netlist.gateCount()) {
        emit gateFound(netlist.gateNumbered(static_cast<std::uint32_t>(number)));
        return;
    }
    // The text may be trimmed or come from the completer, so the filter is set again for netOf().
    offers_.setFilter(text);
    const std::uint32_t net = netOf(text);
    if (net != none)
        emit netFound(net);
    else
        emit notFound(text);
}

} // namespace quendral::view
