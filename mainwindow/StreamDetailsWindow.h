#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <map>
#include <string>
#include <thread>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// A window of its own beside the form with everything the stream prober finds in one file: the
// check's verdict and findings first, then the header report and the stream report, as the
// command line prints them, in a read-only text view that can be selected and copied.
//
// The walk over the file runs on a worker thread, since a large file takes long; meanwhile the
// window says that it reads. Choosing another file stops the walk of the previous one, and so
// does closing the window. A stopped walk is not waited for: its thread ends at the prober's
// next stop check, and its result is dropped.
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
    std::size_t runningWalks() const { return walks_.size(); }
    // What the text view shows.
    QString text() const;

signals:
    // The walk for the shown file has ended and its result is on show.
    void walkEnded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void startWalk();
    void stopWalk();
    void endWalk(std::uint64_t walk, const QString& result);
    void setBusy(bool busy);
    void copyAll();

    QLabel* busyLabel_;
    QProgressBar* busyBar_;
    QPlainTextEdit* text_;
    QPushButton* copyButton_;

    QString shownName_;
    std::string nativeName_;
    std::uint64_t currentWalk_ = 0; // 0: none whose result is wanted
    std::uint64_t lastWalk_ = 0;
    std::map<std::uint64_t, std::jthread> walks_;
};
