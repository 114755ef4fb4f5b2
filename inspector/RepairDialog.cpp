/*
 * Lays a repair plan out as a column of widgets, for reading only: the dialog changes neither the
 * file nor the plan. The constructor calls the helpers from top to bottom, and each appends its
 * part to the same layout, so the order of the calls is the order on screen. Texts come from the
 * analysis library and the map's marks from the plan's actions. The answer is the dialog's result
 * alone, accepted or rejected.
 */
#include "inspector/RepairDialog.h"

#include "analysis/repair/FileRepair.h"
#include "analysis/report/ReportText.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

RepairDialog::RepairDialog(const mpeg::RepairStart& start, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("repairPlan"));
    setWindowTitle(QStringLiteral("Reparierte Kopie speichern"));
    auto* intro = new QLabel(QStringLiteral(
        "Die Reparatur schreibt eine Kopie der Datei unter einem neuen Namen; die geöffnete Datei bleibt, "
        "wie sie ist. Die Kopie erhält ihren Namen erst, wenn sie noch einmal gelesen und geprüft ist."));
    intro->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    // The list is handed back because it can take the focus only at the end, once the other parts
    // stand.
    QWidget* actions = addActions(layout, start.plan);
    addMap(layout, start);
    addLeft(layout, start.plan);
    addButtons(layout);
    resize(720, 480);
    // The list of changes has the keys first; Return saves.
    actions->setFocus();
}

QWidget* RepairDialog::addActions(QVBoxLayout* layout, const mpeg::RepairPlan& plan) {
    QStringList lines;
    for (const mpeg::RepairAction& action : plan.actions)
        lines.append(QString::fromStdString(mpeg::repairActionText(action, mpeg::Language::German)));
    QListWidget* actions = listOf("repairActions", lines);
    auto* caption = new QLabel(QStringLiteral("Ä&nderungen an der Kopie:"));
    caption->setBuddy(actions);
    layout->addWidget(caption);
    // Only the two lists have a stretch factor, so they share the height that is left over; map,
    // captions and buttons stay as low as they can.
    layout->addWidget(actions, 1);
    return actions;
}

// The file's map as the inspector draws it, the bytes the actions concern hatched, and the legend
// of its colours.
void RepairDialog::addMap(QVBoxLayout* layout, const mpeg::RepairStart& start) {
    auto* map = new MapStrip;
    map->setObjectName(QStringLiteral("repairMap"));
    map->setRanges(start.map.ranges());
    // Marks go in after the ranges, since setRanges shows its ranges without marks; the legend,
    // too, is asked for once the map has its ranges.
    map->setMarks(marksOf(start.plan));
    auto* legend = new QLabel(map->legend());
    legend->setObjectName(QStringLiteral("repairMapLegend"));
    legend->setTextFormat(Qt::RichText);
    legend->setWordWrap(true);
    layout->addWidget(new QLabel(QStringLiteral("Karte der Datei, schraffiert die Bytes, die sich ändern:")));
    layout->addWidget(map);
    layout->addWidget(legend);
}

// The findings the repair leaves as they are, or "Nichts." without any.
void RepairDialog::addLeft(QVBoxLayout* layout, const mpeg::RepairPlan& plan) {
    QStringList lines;
    for (const mpeg::UnrepairedFinding& finding : plan.notRepaired)
        lines.append(QString::fromStdString(mpeg::unrepairedText(finding, mpeg::Language::German)));
    QListWidget* left = listOf("unrepaired", lines);
    auto* caption = new QLabel;
    auto* nothing = new QLabel(QStringLiteral("Nichts."));
    nothing->setObjectName(QStringLiteral("nothingLeft"));
    // Both the list and the label are built in either case and one is hidden, which then takes no
    // room in the layout. The caption has its "&" only with a list to jump to: a QLabel without a
    // buddy would show the character itself.
    if (lines.isEmpty()) {
        caption->setText(QStringLiteral("Bleibt, wie es ist:"));
        left->hide();
    } else {
        caption->setText(QStringLiteral("&Bleibt, wie es ist:"));
        caption->setBuddy(left);
        nothing->hide();
    }
    layout->addWidget(caption);
    layout->addWidget(left, 1);
    layout->addWidget(nothing);
}

void RepairDialog::addButtons(QVBoxLayout* layout) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    QPushButton* save = buttons->button(QDialogButtonBox::Save);
    save->setText(QStringLiteral("&Speichern …"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    // The box sorts its buttons by role, so the new captions change nothing here: Save still ends
    // in accept, Cancel in reject.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // A button is the default of the dialog it is in: it is in this one now.
    save->setDefault(true);
}

// A list of the library's lines, which are long: they wrap.
QListWidget* RepairDialog::listOf(const char* name, const QStringList& lines) {
    // Made without a parent: the layout the caller adds it to gives it to the dialog, which then
    // deletes it.
    auto* list = new QListWidget;
    list->setObjectName(QString::fromLatin1(name));
    list->setWordWrap(true);
    // Adjust lays the items out again when the list changes its width, so that the wrapped lines
    // follow it.
    list->setResizeMode(QListView::Adjust);
    list->addItems(lines);
    return list;
}

// An action at offset 1000 with length 128 marks the bytes 1000 to 1127. An added info frame at
// offset 0 with length 417 gives {0, 0}: those 417 bytes are the copy's, and hatching them would
// mark bytes of the original that stay.
MapStrip::Mark RepairDialog::markOf(const mpeg::RepairAction& action) {
    if (action.code == mpeg::RepairCode::AddInfoFrame)
        return {action.offset, 0};
    return {action.offset, action.length};
}

std::vector<MapStrip::Mark> RepairDialog::marksOf(const mpeg::RepairPlan& plan) {
    // Sized beforehand, as transform writes over elements and appends none; mark i belongs to
    // action i, and a plan without actions gives no marks.
    std::vector<MapStrip::Mark> marks(plan.actions.size());
    std::transform(plan.actions.begin(), plan.actions.end(), marks.begin(), markOf);
    return marks;
}
