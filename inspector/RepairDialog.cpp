#include "inspector/RepairDialog.h"

#include "analysis/FileRepair.h"
#include "analysis/ReportText.h"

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
    const mpeg::RepairPlan& plan = start.plan;

    auto* intro = new QLabel(QStringLiteral(
        "Die Reparatur schreibt eine Kopie der Datei unter einem neuen Namen; die geöffnete Datei bleibt, "
        "wie sie ist. Die Kopie erhält ihren Namen erst, wenn sie noch einmal gelesen und geprüft ist."));
    intro->setWordWrap(true);

    QStringList actionLines;
    for (const mpeg::RepairAction& action : plan.actions)
        actionLines.append(QString::fromStdString(mpeg::repairActionText(action)));
    QListWidget* actions = listOf("repairActions", actionLines);
    auto* actionsCaption = new QLabel(QStringLiteral("Ä&nderungen an der Kopie:"));
    actionsCaption->setBuddy(actions);

    auto* map = new MapStrip;
    map->setObjectName(QStringLiteral("repairMap"));
    map->setRanges(start.map.ranges());
    map->setMarks(marksOf(plan));
    auto* mapCaption = new QLabel(QStringLiteral("Karte der Datei, schraffiert die Bytes, die sich ändern:"));
    auto* legend = new QLabel(map->legend());
    legend->setObjectName(QStringLiteral("repairMapLegend"));
    legend->setTextFormat(Qt::RichText);
    legend->setWordWrap(true);

    QStringList leftLines;
    for (const mpeg::UnrepairedFinding& finding : plan.notRepaired)
        leftLines.append(QString::fromStdString(mpeg::unrepairedText(finding)));
    QListWidget* left = listOf("unrepaired", leftLines);
    auto* leftCaption = new QLabel(QStringLiteral("&Bleibt, wie es ist:"));
    leftCaption->setBuddy(left);
    auto* nothingLeft = new QLabel(QStringLiteral("Nichts."));
    nothingLeft->setObjectName(QStringLiteral("nothingLeft"));
    left->setVisible(!leftLines.isEmpty());
    nothingLeft->setVisible(leftLines.isEmpty());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Save)->setText(QStringLiteral("&Speichern …"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(actionsCaption);
    layout->addWidget(actions, 1);
    layout->addWidget(mapCaption);
    layout->addWidget(map);
    layout->addWidget(legend);
    layout->addWidget(leftCaption);
    layout->addWidget(left, 1);
    layout->addWidget(nothingLeft);
    layout->addWidget(buttons);
    resize(720, 480);
    // The save button is the default; the list of changes has the keys first.
    buttons->button(QDialogButtonBox::Save)->setDefault(true);
    actions->setFocus();
}

// A list of the library's lines, which are long: they wrap.
QListWidget* RepairDialog::listOf(const char* name, const QStringList& lines) {
    auto* list = new QListWidget;
    list->setObjectName(QString::fromLatin1(name));
    list->setWordWrap(true);
    list->setResizeMode(QListView::Adjust);
    list->addItems(lines);
    return list;
}

MapStrip::Mark RepairDialog::markOf(const mpeg::RepairAction& action) {
    if (action.code == "add-info-frame")
        return {action.offset, 0};
    return {action.offset, action.length};
}

std::vector<MapStrip::Mark> RepairDialog::marksOf(const mpeg::RepairPlan& plan) {
    std::vector<MapStrip::Mark> marks(plan.actions.size());
    std::transform(plan.actions.begin(), plan.actions.end(), marks.begin(), markOf);
    return marks;
}
