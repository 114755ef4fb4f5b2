#include "mainwindow/TForm1.h"

#include "analysis/form/BlockScan.h"
#include "analysis/form/HeaderDecoder.h"
#include "analysis/io/InputFile.h"
#include "analysis/report/ReportText.h"
#include "mainwindow/Application.h"
#include "mainwindow/NativeFileName.h"
#include "mainwindow/SaveFile.h"
#include "mainwindow/StreamDetailsWindow.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImageWriter>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QToolTip>
#include <algorithm>
#include <array>
#include <climits>
#include <stdexcept>
#include <utility>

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

// A click on "Analysiere Redundanz" during a scan starts another one inside it, which holds its
// own file, a 1 MiB read buffer and some stack until it ends. No one nests scans this deep by
// hand; a flood of clicks (F5 held down, a program sending them) must not use up the stack.
constexpr int MaxNestedScans = 32;

// While a pipe or device has nothing to deliver yet, the window goes on as during a scan: it
// repaints, takes clicks and can be closed. A stop request ends the wait.
mpeg::WaitForData keepWindowAlive(std::stop_token stop) {
    return [stop = std::move(stop)] {
        QCoreApplication::processEvents();
        return !stop.stop_requested();
    };
}

// The picture as PNG, one pixel per column as the graph holds it, whatever the screen's scale;
// empty when it cannot be encoded.
QByteArray pngOf(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    return writer.write(image) ? png : QByteArray();
}

// A dropped file is only read: the program it came from must never take the drop for a move
// and delete its file. A drag that cannot be a copy is refused.
bool acceptAsCopy(QDropEvent* event) {
    if (!(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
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

    createActions();
    // A file dropped anywhere on the window opens; the edit fields, which take dropped text,
    // leave dropped files to the window.
    setAcceptDrops(true);
    for (QLineEdit* edit : findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
        edit->installEventFilter(this);
    Bars1->installEventFilter(this);
    Button2->installEventFilter(this);
    // The picture takes the graph's size when it paints; bars it cuts off are gone for the
    // tooltip too.
    connect(Bars1, &TBars::OnPaint, this, [this](TBars* bars) { readout_.fitWidth(bars->image().width()); });

    Button1->setFocus();
    FormCreate();
}

// The details window's walk must end before the window goes; its destructor waits for it.
TForm1::~TForm1() = default;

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
    chooseFile(OpenDialog1->selectedFiles().value(0), {});
    readHeader();
}

void TForm1::openFile(const std::string& nativeName) {
    chooseFile(QFile::decodeName(QByteArray::fromStdString(nativeName)), nativeName);
    readHeader();
}

void TForm1::openFileLater(const std::string& nativeName) {
    QMetaObject::invokeMethod(this, "openQueuedFile", Qt::QueuedConnection,
                              Q_ARG(QByteArray, QByteArray::fromStdString(nativeName)));
}

void TForm1::openQueuedFile(const QByteArray& nativeName) {
    Guarded([this, &nativeName] { openFile(nativeName.toStdString()); })();
}

void TForm1::chooseFile(const QString& shownName, const std::string& exactName) {
    fileName_ = shownName;
    exactName_ = exactName;
    ++choices_;
    updateActions();
    // An open details window follows the current file.
    if (details_ && details_->isVisible())
        details_->showFile(fileName_, nativeFileName());
}

std::string TForm1::nativeFileName() const {
    return exactName_.empty() ? NativeFileName(fileName_) : exactName_;
}

void TForm1::readHeader() {
    const std::string name = nativeFileName();
    const std::uint64_t choice = choices_;
    if (!readHeaderBytes(name))
        return; // the window was closed while a pipe kept the read waiting: the tool is ending
    // Another file was chosen while a pipe kept this read waiting; the later choice stands.
    if (choice != choices_)
        return;
    mpeg::DecodeHeader();
    headerFileName_ = name;
    showHeader();
    updateActions();
}

// While a pipe keeps the read waiting, the window goes on, but the scan command beyond the form
// is not available: a scan would read the very pipe the header read waits on and take its bytes.
// Button2 keeps the form's rule and follows the last decode.
bool TForm1::readHeaderBytes(const std::string& name) {
    ++headerReads_;
    updateActions();
    const auto done = qScopeGuard([this] {
        --headerReads_;
        updateActions();
    });
    try {
        mpeg::ReadHeaderBytes(name, keepWindowAlive(closeStop_.get_token()));
    } catch (const mpeg::ReadAbandoned&) {
        return false;
    }
    return true;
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
    if (runningScans_ >= MaxNestedScans)
        return;
    const int columns = Bars1->width();
    int scan = 0; // the number the graph's record knows this scan by, once it has begun
    const mpeg::ScanCallbacks callbacks{
        .reportScale =
            [this, &scan, columns](std::int64_t blocksPerColumn) {
                scan = readout_.beginScan(blocksPerColumn, columns);
                showScale(blocksPerColumn);
            },
        .reportColumn = [this, &scan](std::int64_t column, int value) { showColumn(scan, column, value); },
        .yieldToEvents = [] { QCoreApplication::processEvents(); },
        .whileWaiting = [] { QCoreApplication::processEvents(); },
    };
    ++runningScans_;
    updateActions();
    const auto ended = qScopeGuard([this] {
        --runningScans_;
        updateActions();
    });
    mpeg::ScanBlocks(nativeFileName(), columns, callbacks, scanStop_.get_token());
}

void TForm1::showScale(long long blocksPerColumn) {
    Label13->setText(QString::fromStdString(mpeg::ScaleText(blocksPerColumn)));
    Label13->adjustSize();
}

void TForm1::showColumn(int scan, long long column, int value) {
    // Columns past the right edge all land on the last one.
    Bars1->setBarIndex(static_cast<int>(std::min<long long>(column, INT_MAX)));
    Bars1->setBarValue(value);
    readout_.recordBar(scan, column, value, Bars1->BarIndex(), Bars1->image().width());
    Bars1->Paint();
}

void TForm1::stopScans() {
    scanStop_.request_stop();
    scanStop_ = std::stop_source{};
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A scan would otherwise keep the tool alive until it reached the end of its file, which
    // for a growing file or a device never comes.
    stopScans();
    closeStop_.request_stop();
    closeStop_ = std::stop_source{};
    if (details_)
        details_->close();
    QWidget::closeEvent(event);
}

void TForm1::createActions() {
    openAction_ = addCommand(QStringLiteral("Datei analysieren …"), QKeySequence(Qt::CTRL | Qt::Key_O),
                             &TForm1::Button1Click);
    scanAction_ =
        addCommand(QStringLiteral("Analysiere Redundanz"), QKeySequence(Qt::Key_F5), &TForm1::Button2Click);
    // Escape belongs to a running scan only; the rest of the time the key is left alone.
    stopAction_ = addCommand(QString(), QKeySequence(Qt::Key_Escape), &TForm1::stopScans);
    reportAction_ = addCommand(QStringLiteral("Bericht kopieren"),
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), &TForm1::copyReport);
    detailsAction_ = addCommand(QStringLiteral("Stream-Details …"), QKeySequence(Qt::CTRL | Qt::Key_I),
                                &TForm1::showStreamDetails);
    saveGraphAction_ = addCommand(QStringLiteral("Grafik speichern …"), {}, &TForm1::saveGraph);
    copyValuesAction_ = addCommand(QStringLiteral("Werte kopieren"), {}, &TForm1::copyValues);
    updateActions();
}

// A command for the menus and the keyboard. Its failures end in the usual message box.
QAction* TForm1::addCommand(const QString& text, const QKeySequence& shortcut, void (TForm1::*handler)()) {
    auto* action = new QAction(text, this);
    connect(action, &QAction::triggered, this, Guarded([this, handler] { (this->*handler)(); }));
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
        // An action's shortcut works while a widget of the window holds it; nothing is shown.
        addAction(action);
    }
    return action;
}

// What each command needs: F5 and its menu entry what Button2 offers, but not while a header
// read waits for a pipe; the report a header on show, the details a current file, the graph's
// entries a picture or a scan's values.
void TForm1::updateActions() {
    scanAction_->setEnabled(Button2->isEnabled() && headerReads_ == 0);
    stopAction_->setEnabled(runningScans_ > 0);
    reportAction_->setEnabled(!headerFileName_.empty());
    detailsAction_->setEnabled(!fileName_.isEmpty());
    saveGraphAction_->setEnabled(!Bars1->image().isNull());
    copyValuesAction_->setEnabled(readout_.hasValues());
}

// Shows `actions` as a context menu; a null entry stands for a separator.
void TForm1::popUpMenu(const QList<QAction*>& actions, const QPoint& globalPos) {
    updateActions();
    QMenu menu(this);
    for (QAction* action : actions) {
        if (action == nullptr)
            menu.addSeparator();
        else
            menu.addAction(action);
    }
    menu.exec(globalPos);
}

void TForm1::contextMenuEvent(QContextMenuEvent* event) {
    popUpMenu({openAction_, scanAction_, nullptr, reportAction_, detailsAction_}, event->globalPos());
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (NativeFileOfUrls(event->mimeData()->urls()))
        acceptAsCopy(event);
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    if (NativeFileOfUrls(event->mimeData()->urls()))
        acceptAsCopy(event);
}

void TForm1::dropEvent(QDropEvent* event) {
    const std::optional<std::string> file = NativeFileOfUrls(event->mimeData()->urls());
    if (file && acceptAsCopy(event))
        openFileLater(*file);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Bars1)
        return filterGraphEvent(event);
    if (watched == Button2) {
        if (event->type() == QEvent::EnabledChange)
            updateActions();
        return false;
    }
    return filterDragEvent(event);
}

bool TForm1::filterGraphEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int x = help->pos().x();
        // The tip goes when the mouse leaves the column, and the next one tells of the new one.
        QToolTip::showText(help->globalPos(), readout_.describe(x), Bars1, QRect(x, 0, 1, Bars1->height()));
        return true;
    }
    if (event->type() == QEvent::ContextMenu) {
        popUpMenu({saveGraphAction_, copyValuesAction_}, static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return false;
}

// On an edit field: a dragged file goes to the window (which may refuse it, but the field must
// not take it as text either), dragged text to the field.
bool TForm1::filterDragEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (!NativeFileOfUrls(drag->mimeData()->urls()))
            return false;
        if (event->type() == QEvent::Drop)
            dropEvent(drag);
        else
            acceptAsCopy(drag);
        return true;
    }
    default:
        return false;
    }
}

void TForm1::saveGraph() {
    QFileDialog dialog(this, QStringLiteral("Grafik speichern"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("PNG-Bilder (*.png)"));
    dialog.setDefaultSuffix(QStringLiteral("png"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString path = dialog.selectedFiles().value(0);
    if (const QString refusal = SaveFile::refusal(path); !refusal.isEmpty())
        throw std::runtime_error(("Die Grafik konnte nicht gespeichert werden: " + refusal).toStdString());
    const QByteArray png = pngOf(Bars1->image());
    if (png.isEmpty() || !SaveFile::write(path, [&png](QIODevice& file) { return file.write(png) == png.size(); }))
        throw std::runtime_error("Die Grafik konnte nicht gespeichert werden");
}

void TForm1::copyValues() {
    QGuiApplication::clipboard()->setText(readout_.valuesText());
}

// The header on show, as the command line prints it: the same code makes both.
void TForm1::copyReport() {
    if (headerFileName_.empty())
        return;
    const mpeg::FrameHeader header{mpeg::HeaderFields, mpeg::HeaderTexts, mpeg::SyncOk};
    QGuiApplication::clipboard()->setText(
        QString::fromStdString(mpeg::headerReport(headerFileName_, header)));
}

void TForm1::showStreamDetails() {
    if (fileName_.isEmpty())
        return;
    if (!details_)
        details_ = std::make_unique<StreamDetailsWindow>();
    if (!details_->isVisible() || details_->shownName() != fileName_)
        details_->showFile(fileName_, nativeFileName());
    details_->show();
    details_->raise();
    details_->activateWindow();
}
