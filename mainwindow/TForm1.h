#pragma once

#include "mainwindow/GraphReadout.h"
#include "ui_TForm1.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>

class QAction;
class QFileDialog;
class QMimeData;
class StreamDetailsWindow;

// The tool's window: the thirteen header read-outs and the bitrate index, the two commands,
// the open-file dialog and the bar graph. Its controls are public members named as the form
// names them (Button1, Edit1 ... Edit13, Label1 ... Label15, Bars1, Button2).
//
// Beyond the form, and out of sight until used: a file named on the command line or dropped on
// the window, a tooltip and a context menu on the graph, a context menu on the rest of the
// window, keyboard shortcuts, and the stream details in a window of their own.
class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    QFileDialog* OpenDialog1;

    // The current file: chosen last in the dialog or named on the command line or by a drop. A
    // cancelled dialog leaves it alone.
    QString FileName() const { return fileName_; }

    // The header command on a file named elsewhere (the command line, a drop), by its bytes:
    // the file becomes the current one, as if chosen in the dialog.
    void openFile(const std::string& nativeName);
    // The same at the event loop's next turn: once the window is shown, or once a drop has been
    // answered (a message box must not hold up the program the file was dragged from).
    void openFileLater(const std::string& nativeName);

    // The stream details window; nullptr until it was first opened.
    StreamDetailsWindow* detailsWindow() const { return details_.get(); }

public slots:
    // Runs once, after every control exists.
    void FormCreate();
    // Keeps the bar graph along the bottom edge, filling the window's width.
    void FormResize();
    // The header command: choose a file and show the frame header at its start.
    void Button1Click();
    // The redundancy command: scan the current file and draw one bar per group of blocks.
    void Button2Click();

private slots:
    void openQueuedFile(const QByteArray& nativeName);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    QAction* addCommand(const QString& text, const QKeySequence& shortcut, void (TForm1::*handler)());
    void updateActions();
    void popUpMenu(const QList<QAction*>& actions, const QPoint& globalPos);

    void chooseFile(const QString& shownName, const std::string& exactName);
    std::string nativeFileName() const;
    void readHeader();
    // Reads the header bytes of `name` into the decoder; false when the window was closed while a
    // pipe kept the read waiting.
    bool readHeaderBytes(const std::string& name);
    void showHeader();
    void showScale(long long blocksPerColumn);
    void showColumn(int scan, long long column, int value);
    void stopScans();

    bool filterGraphEvent(QEvent* event);
    bool filterDragEvent(QEvent* event);
    void saveGraph();
    void copyValues();
    void copyReport();
    void showStreamDetails();

    QString fileName_;
    // The current file's bytes when it was named by them (command line, drop); empty when it
    // came from the dialog, whose name is turned into bytes when used.
    std::string exactName_;
    // The file whose header the read-outs show; empty before the first successful read.
    std::string headerFileName_;
    // Counts the files chosen, so that a header read that waited for a pipe can tell whether
    // another file was chosen meanwhile.
    std::uint64_t choices_ = 0;
    // Closing the window stops every scan running in it (nested ones included).
    std::stop_source scanStop_;
    // Closing the window ends every header read that waits for a pipe.
    std::stop_source closeStop_;
    int runningScans_ = 0;
    // Header reads under way: one that waits for a pipe lets the user choose another file.
    int headerReads_ = 0;
    GraphReadout readout_;
    std::unique_ptr<StreamDetailsWindow> details_;

    QAction* openAction_ = nullptr;
    QAction* scanAction_ = nullptr;
    QAction* stopAction_ = nullptr;
    QAction* reportAction_ = nullptr;
    QAction* detailsAction_ = nullptr;
    QAction* saveGraphAction_ = nullptr;
    QAction* copyValuesAction_ = nullptr;
};

// The one window of the running tool.
extern TForm1* Form1;
