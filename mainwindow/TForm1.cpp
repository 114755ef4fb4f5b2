#include "TForm1.h"

#include "Application.h"
#include "BlockScan.h"
#include "HeaderDecoder.h"
#include "NativeFileName.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFont>
#include <algorithm>
#include <array>
#include <climits>

TForm1* Form1 = nullptr;

namespace {

// The form's font, 8-point MS Sans Serif at 96 dpi, is 11 pixels high. Liberation Sans has
// the same metrics; without it the system's sans-serif stands in.
QFont formFont() {
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent) {
    setFont(formFont());
    setupUi(this);
    for (QLabel* label : findChildren<QLabel*>())
        label->adjustSize();

    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setFileMode(QFileDialog::AnyFile); // a typed name of a missing file is accepted
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);

    connect(Button1, &QPushButton::clicked, this, Guarded([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, Guarded([this] { Button2Click(); }));

    Button1->setFocus();
    FormCreate();
}

void TForm1::FormCreate() {
    move(20, 20);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void TForm1::FormResize() {
    constexpr int Margin = 12;       // 8 on the left, 4 on the right
    constexpr int BottomMargin = 10; // below the graph
    Bars1->resize(width() - Margin, height() - Bars1->y() - BottomMargin);
}

void TForm1::Button1Click() {
    if (!fileName_.isEmpty())
        OpenDialog1->selectFile(fileName_);
    if (OpenDialog1->exec() != QDialog::Accepted)
        return;
    fileName_ = OpenDialog1->selectedFiles().value(0);

    mpeg::ReadHeaderBytes(NativeFileName(fileName_));
    mpeg::DecodeHeader();
    showHeader();
}

void TForm1::showHeader() {
    const std::array<QLineEdit*, mpeg::HeaderTextCount> edits{
        Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9, Edit10, Edit11, Edit12, Edit13};
    for (std::size_t i = 0; i < edits.size(); ++i)
        edits[i]->setText(QString::fromStdString(mpeg::HeaderTexts[i]));
    Label14->setText(QString::fromStdString(mpeg::BitrateIndexText()));
    Label14->adjustSize();
    Button2->setEnabled(mpeg::SyncOk);
}

void TForm1::Button2Click() {
    const mpeg::ScanCallbacks callbacks{
        .reportScale = [this](std::int64_t blocksPerColumn) { showScale(blocksPerColumn); },
        .reportColumn = [this](std::int64_t column, int value) { showColumn(column, value); },
        .yieldToEvents = [] { QCoreApplication::processEvents(); },
    };
    mpeg::ScanBlocks(NativeFileName(fileName_), Bars1->width(), callbacks, scanStop_.get_token());
}

void TForm1::showScale(long long blocksPerColumn) {
    Label13->setText(QString::fromStdString(mpeg::ScaleText(blocksPerColumn)));
    Label13->adjustSize();
}

void TForm1::showColumn(long long column, int value) {
    // Columns past the right edge all land on the last one.
    Bars1->setBarIndex(static_cast<int>(std::min<long long>(column, INT_MAX)));
    Bars1->setBarValue(value);
    Bars1->Paint();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A scan would otherwise keep the tool alive until it reached the end of its file, which
    // for a growing file or a device never comes.
    scanStop_.request_stop();
    scanStop_ = std::stop_source{};
    QWidget::closeEvent(event);
}
