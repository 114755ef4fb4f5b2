#pragma once

#include "ui_TForm1.h"

#include <QString>
#include <QWidget>

#include <stop_token>

class QFileDialog;

// The tool's window: the thirteen header read-outs and the bitrate index, the two commands,
// the open-file dialog and the bar graph. Its controls are public members named as the form
// names them (Button1, Edit1 ... Edit13, Label1 ... Label15, Bars1, Button2).
class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);

    QFileDialog* OpenDialog1;

    // The file chosen last in the dialog; it changes only when the user confirms the dialog.
    QString FileName() const { return fileName_; }

public slots:
    // Runs once, after every control exists.
    void FormCreate();
    // Keeps the bar graph along the bottom edge, filling the window's width.
    void FormResize();
    // The header command: choose a file and show the frame header at its start.
    void Button1Click();
    // The redundancy command: scan the current file and draw one bar per group of blocks.
    void Button2Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showHeader();
    void showScale(long long blocksPerColumn);
    void showColumn(long long column, int value);

    QString fileName_;
    // Closing the window stops every scan running in it (nested ones included).
    std::stop_source scanStop_;
};

// The one window of the running tool.
extern TForm1* Form1;
