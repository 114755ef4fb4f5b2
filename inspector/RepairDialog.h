#pragma once

#include "inspector/MapStrip.h"

#include <QDialog>
#include <vector>

namespace mpeg {
struct RepairAction;
struct RepairPlan;
struct RepairStart;
} // namespace mpeg

class QListWidget;
class QVBoxLayout;

// The plan of a repair, for a look before the copy is saved: what the repair does to the copy
// (its actions, in the analysis library's words), the file's map with the bytes those actions
// concern hatched, and the findings it leaves as they are. "Speichern …" goes on to the save
// dialog, "Abbrechen" leaves the file alone.
class RepairDialog : public QDialog {
    Q_OBJECT

public:
    explicit RepairDialog(const mpeg::RepairStart& start, QWidget* parent = nullptr);

    // What the map strip marks for a plan: the original's bytes each action concerns, and for an
    // action that adds bytes (add-info-frame, whose length is the new frame's) the place where
    // they come in.
    static std::vector<MapStrip::Mark> marksOf(const mpeg::RepairPlan& plan);

private:
    QWidget* addActions(QVBoxLayout* layout, const mpeg::RepairPlan& plan);
    void addMap(QVBoxLayout* layout, const mpeg::RepairStart& start);
    void addLeft(QVBoxLayout* layout, const mpeg::RepairPlan& plan);
    void addButtons(QVBoxLayout* layout);
    static MapStrip::Mark markOf(const mpeg::RepairAction& action);
    static QListWidget* listOf(const char* name, const QStringList& lines);
};
