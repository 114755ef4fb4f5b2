#pragma once

#include "inspector/StreamWalk.h"

#include <QString>
#include <QWidget>
#include <cstddef>
#include <memory>
#include <string>

class InspectorView;
class RepairCommand;
class QAction;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

// A window of its own beside the form with everything the stream prober finds in one file. The
// first page ("Übersicht") is the inspector: the check's verdict and findings, the stream's
// figures, the first frame's header, graphs over the whole stream and the table of its frames
// (InspectorView); the second ("Bericht") holds the check's verdict and findings, the header
// report and the stream report as the command line prints them, in a read-only text view that can
// be selected and copied. The table exports as CSV ("Frames exportieren …"), a graph as PNG
// ("Grafik speichern …"); a file whose walk planned a repair saves a repaired copy ("Reparierte
// Kopie speichern …", RepairCommand), written on a worker of its own while the window says so.
//
// The walk over the file runs on a worker thread, since a large file takes long; meanwhile the
// window says that it reads and how far it has come. Choosing another file stops the walk of the
// previous one, and so does closing the window. A stopped walk is not waited for: its thread ends
// at the prober's next stop check, and its result is dropped.
class StreamDetailsWindow : public QWidget {
    Q_OBJECT

public:
    explicit StreamDetailsWindow(QWidget* parent = nullptr);
    ~StreamDetailsWindow() override;
    StreamDetailsWindow(const StreamDetailsWindow&) = delete;
    StreamDetailsWindow& operator=(const StreamDetailsWindow&) = delete;

    // Reads the file by `nativeName` (its bytes) anew; `shownName` names it in the title.
    void showFile(const QString& shownName, const std::string& nativeName);

    // The file whose details the window shows or reads, as the form's current file names it.
    QString shownName() const { return shownName_; }

    // True while the walk for the shown file runs.
    bool isBusy() const;
    // Walks still under way, stopped ones included.
    std::size_t runningWalks() const { return walk_.running(); }
    // What the text view shows.
    QString text() const;

    InspectorView* inspector() const { return inspector_; }
    // How many frames the next walks keep for the table; the graphs show all.
    void setTableLimit(std::size_t limit) { walk_.setTableLimit(limit); }
    RepairCommand* repairCommand() const { return repair_; }

signals:
    // The walk for the shown file has ended and its result is on show.
    void walkEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fitToScreen();
    void startWalk();
    void stopWalk();
    void showProgress(int permille);
    void endWalk(const std::shared_ptr<const StreamWalk::Result>& result);
    void setBusy(bool busy);
    QAction* addCommand(const QString& text, const QKeySequence& shortcut,
                        void (StreamDetailsWindow::*handler)());
    void copyAll();
    void exportFrames();
    void saveGraph();
    void saveRepairedCopy();
    // "NAME-WORD.SUFFIX" in the shown file's folder: what an export proposes.
    QString besideFile(const QString& word, const QString& suffix) const;
    void showWriting(bool writing);

    QLabel* busyLabel_;
    QProgressBar* busyBar_;
    QTabWidget* tabs_;
    InspectorView* inspector_;
    QPlainTextEdit* text_;
    QPushButton* copyButton_;
    QAction* exportAction_ = nullptr;
    QAction* saveGraphAction_ = nullptr;
    QAction* repairAction_ = nullptr;
    RepairCommand* repair_;

    QString shownName_;
    std::string nativeName_;
    StreamWalk walk_;
    bool fitted_ = false;
};
