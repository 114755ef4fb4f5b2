#include "mainwindow/StreamDetailsWindow.h"

#include "analysis/view/FrameTable.h"
#include "inspector/InspectorView.h"
#include "inspector/StreamGraph.h"
#include "mainwindow/Application.h"
#include "mainwindow/RepairCommand.h"
#include "mainwindow/SaveFile.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

// The system's fixed-pitch font, where Qt takes it for one. Fontconfig leaves the spacing of some
// monospaced families unsaid (Debian's Noto Sans Mono, the usual one of its desktops), and Qt 6.4
// then takes them for proportional and cannot vouch that the report's columns line up. A family
// that Qt knows as fixed pitch, at the same size, is taken instead.
QFont reportFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (QFontInfo(font).fixedPitch())
        return font;
    const QStringList families = QFontDatabase::families(QFontDatabase::Latin);
    for (const QString& family : families) {
        if (!QFontDatabase::isFixedPitch(family) || QFontDatabase::isPrivateFamily(family))
            continue;
        QFont candidate = font;
        candidate.setFamilies({family});
        if (QFontInfo(candidate).fixedPitch())
            return candidate;
    }
    return font;
}

// A save dialog for one kind of file, proposing `proposed`; the chosen name, or none when the
// user cancelled.
QString askForFile(QWidget* parent, const QString& title, const QString& filter, const QString& suffix,
                   const QString& proposed) {
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    dialog.setDirectory(QFileInfo(proposed).absolutePath());
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

// The frame table as CSV, a chunk of lines at a time: a million frames make some 60 MB.
bool writeCsv(const QString& path, const mpeg::FrameStore& store) {
    // A false from the lambda makes SaveFile::write drop the new file, so a short write leaves no
    // partial table.
    return SaveFile::write(path, [&store](QIODevice& file) {
        constexpr std::size_t Chunk = std::size_t{1} << 20;
        std::string text = mpeg::frameTableHeader(',');
        // The text is below Chunk before a line is appended, so a line of up to 256 bytes fits
        // without growing the buffer.
        text.reserve(Chunk + 256);
        // The loop runs one pass beyond the last frame to write what is left. With two frames,
        // passes 0 and 1 append lines and pass 2 writes them together with the header; an empty
        // store has just pass 0, which writes the header alone.
        for (std::size_t frame = 0; frame <= store.size(); ++frame) {
            if (frame < store.size())
                mpeg::appendFrameLine(text, store.record(frame), ',');
            if (text.size() >= Chunk || frame == store.size()) {
                if (file.write(text.data(), static_cast<qint64>(text.size())) !=
                    static_cast<qint64>(text.size()))
                    return false;
                text.clear();
            }
        }
        return true;
    });
}

// The picture as PNG, in its device pixels.
bool writePng(const QString& path, const QImage& picture) {
    // Encoding goes to memory first, so a picture that cannot be encoded fails before the target
    // is touched. It also gives a byte count to compare the write with.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "png").write(picture))
        return false;
    return SaveFile::write(path, [&png](QIODevice& file) { return file.write(png) == png.size(); });
}

} // namespace

StreamDetailsWindow::StreamDetailsWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , busyLabel_(new QLabel(QStringLiteral("Datei wird gelesen …")))
    , busyBar_(new QProgressBar)
    , tabs_(new QTabWidget)
    , inspector_(new InspectorView)
    , text_(new QPlainTextEdit)
    , copyButton_(new QPushButton(QStringLiteral("Kopieren")))
    , repair_(new RepairCommand(this)) {
    setObjectName(QStringLiteral("StreamDetailsWindow"));
    busyBar_->setFormat(QStringLiteral("%p %"));
    auto* busyRow = new QHBoxLayout;
    busyRow->addWidget(busyLabel_);
    busyRow->addWidget(busyBar_, 1);

    text_->setReadOnly(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(reportFont());
    copyButton_->setToolTip(QStringLiteral("Den ganzen Bericht in die Zwischenablage kopieren"));
    connect(copyButton_, &QPushButton::clicked, this, &StreamDetailsWindow::copyAll);
    auto* reportPage = new QWidget;
    auto* reportLayout = new QVBoxLayout(reportPage);
    reportLayout->addWidget(text_, 1);
    auto* copyRow = new QHBoxLayout;
    copyRow->addStretch(1);
    copyRow->addWidget(copyButton_);
    reportLayout->addLayout(copyRow);

    tabs_->addTab(inspector_, QStringLiteral("Übersicht"));
    tabs_->addTab(reportPage, QStringLiteral("Bericht"));

    exportAction_ = addCommand(QStringLiteral("Frames exportieren …"), QKeySequence(Qt::CTRL | Qt::Key_E),
                               &StreamDetailsWindow::exportFrames);
    saveGraphAction_ = addCommand(QStringLiteral("Grafik speichern …"), QKeySequence(Qt::CTRL | Qt::Key_S),
                                  &StreamDetailsWindow::saveGraph);
    inspector_->addGraphAction(saveGraphAction_);
    repairAction_ =
        addCommand(QStringLiteral("Reparierte Kopie speichern …"),
                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), &StreamDetailsWindow::saveRepairedCopy);
    repairAction_->setEnabled(false);
    connect(repair_, &RepairCommand::availableChanged, repairAction_, &QAction::setEnabled);
    // Unavailable, the command says why; available, its shortcut.
    const QString repairTip = repairAction_->toolTip();
    const auto tellReason = [this, repairTip](const QString& reason) {
        repairAction_->setToolTip(reason.isEmpty() ? repairTip : reason);
        repairAction_->setStatusTip(reason);
    };
    tellReason(repair_->unavailableReason());
    connect(repair_, &RepairCommand::reasonChanged, this, tellReason);
    connect(repair_, &RepairCommand::writingChanged, this, &StreamDetailsWindow::showWriting);
    connect(repair_, &RepairCommand::progressed, this, &StreamDetailsWindow::showProgress);
    auto* closeButton = new QPushButton(QStringLiteral("Schließen"));
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    auto* buttonRow = new QHBoxLayout;
    // Tool buttons: they show their command's text and are enabled as the command is.
    for (QAction* action : {exportAction_, saveGraphAction_, repairAction_}) {
        auto* button = new QToolButton;
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        buttonRow->addWidget(button);
    }
    buttonRow->addStretch(1);
    buttonRow->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(busyRow);
    layout->addWidget(tabs_, 1);
    layout->addLayout(buttonRow);
    fitToScreen();

    connect(&walk_, &StreamWalk::progressed, this, &StreamDetailsWindow::showProgress);
    connect(&walk_, &StreamWalk::finished, this, &StreamDetailsWindow::endWalk);
    setBusy(false);
}

// Room for the overview with a dozen rows of frames and more, within the screen's available area
// at any scale factor: what a screen of 1920 × 1080 shows whole, a smaller one (or one of larger
// pixels) shows as much as it holds, with room for the window's frame.
void StreamDetailsWindow::fitToScreen() {
    QSize size(1240, 900);
    if (const QScreen* screen =
            this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        constexpr int FrameRoom = 48; // the window manager's title bar and borders
        size = size.boundedTo(available.size() - QSize(FrameRoom, FrameRoom));
        resize(size);
        move(available.topLeft() + QPoint((available.width() - size.width()) / 2,
                                          (available.height() - size.height() - FrameRoom / 2) / 2));
        return;
    }
    resize(size);
}

void StreamDetailsWindow::showEvent(QShowEvent* event) {
    // The screen it opens on is known now.
    if (!fitted_) {
        fitted_ = true;
        fitToScreen();
    }
    QWidget::showEvent(event);
}

// The walks end with walk_, which waits for their threads.
StreamDetailsWindow::~StreamDetailsWindow() = default;

// A command of the window, with its shortcut; a failure ends in the usual message box.
QAction* StreamDetailsWindow::addCommand(const QString& text, const QKeySequence& shortcut,
                                         void (StreamDetailsWindow::*handler)()) {
    auto* action = new QAction(text, this);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setToolTip(QStringLiteral("%1 (%2)").arg(text, shortcut.toString(QKeySequence::NativeText)));
    connect(action, &QAction::triggered, this, Guarded([this, handler] { (this->*handler)(); }));
    // A shortcut needs its action attached to a widget; attached to the window, it works whichever
    // child has the focus.
    addAction(action);
    return action;
}

// The shown name serves the title and shownName(), while the file is opened by its native bytes.
// Both are stored before startWalk, which reads nativeName_. Calling this again for the same file
// reads it again.
void StreamDetailsWindow::showFile(const QString& shownName, const std::string& nativeName) {
    shownName_ = shownName;
    nativeName_ = nativeName;
    setWindowTitle(QStringLiteral("Stream-Details – %1").arg(QFileInfo(shownName).fileName()));
    startWalk();
}

void StreamDetailsWindow::startWalk() {
    stopWalk();
    repair_->setFile(nativeName_, nullptr);
    text_->clear();
    inspector_->clear();
    walk_.start(nativeName_);
    // No figure yet: the bar moves to and fro until the first comes.
    busyBar_->setRange(0, 0);
    setBusy(true);
}

void StreamDetailsWindow::stopWalk() {
    walk_.stop();
    setBusy(false);
}

// Progress comes in thousandths: 430 fills the bar to "43 %". A negative figure means the length
// is unknown.
void StreamDetailsWindow::showProgress(int permille) {
    if (permille < 0) {
        busyBar_->setRange(0, 0); // a pipe: no end to measure against
        return;
    }
    // The range is set again with each figure, since startWalk left it at 0 to 0, which shows no
    // value.
    busyBar_->setRange(0, 1000);
    busyBar_->setValue(permille);
}

void StreamDetailsWindow::endWalk(const std::shared_ptr<const StreamWalk::Result>& result) {
    text_->setPlainText(result->report);
    inspector_->showResult(*result);
    setBusy(false);
    repair_->setFile(nativeName_, result->repair);
    emit walkEnded();
}

bool StreamDetailsWindow::isBusy() const {
    return walk_.isBusy();
}

QString StreamDetailsWindow::text() const {
    return text_->toPlainText();
}

void StreamDetailsWindow::setBusy(bool busy) {
    busyLabel_->setVisible(busy);
    busyBar_->setVisible(busy);
    copyButton_->setEnabled(!busy);
    // A finished walk may leave a report but no store; copying is then still offered, saving is
    // not.
    const bool frames = !busy && inspector_->store() != nullptr;
    exportAction_->setEnabled(frames);
    saveGraphAction_->setEnabled(frames);
}

void StreamDetailsWindow::copyAll() {
    QGuiApplication::clipboard()->setText(text_->toPlainText());
}

void StreamDetailsWindow::exportFrames() {
    const mpeg::FrameStore* store = inspector_->store();
    if (store == nullptr)
        return;
    const QString path =
        askForFile(this, QStringLiteral("Frames exportieren"), QStringLiteral("CSV-Dateien (*.csv)"),
                   QStringLiteral("csv"), besideFile(QStringLiteral("frames"), QStringLiteral("csv")));
    if (path.isEmpty())
        return;
    if (const QString refusal = SaveFile::refusal(path); !refusal.isEmpty())
        throw std::runtime_error(("Die Frames konnten nicht gespeichert werden: " + refusal).toStdString());
    if (!writeCsv(path, *store))
        throw std::runtime_error("Die Frames konnten nicht gespeichert werden");
}

void StreamDetailsWindow::saveGraph() {
    if (inspector_->store() == nullptr)
        return;
    StreamGraph* graph = inspector_->currentGraph();
    const QString path = askForFile(this, QStringLiteral("Grafik speichern"),
                                    QStringLiteral("PNG-Bilder (*.png)"), QStringLiteral("png"),
                                    besideFile(InspectorView::fileWordOf(graph), QStringLiteral("png")));
    if (path.isEmpty())
        return;
    if (const QString refusal = SaveFile::refusal(path); !refusal.isEmpty())
        throw std::runtime_error(("Die Grafik konnte nicht gespeichert werden: " + refusal).toStdString());
    if (!writePng(path, inspector_->savedPicture(graph)))
        throw std::runtime_error("Die Grafik konnte nicht gespeichert werden");
}

QString StreamDetailsWindow::besideFile(const QString& word, const QString& suffix) const {
    const QFileInfo file(QFile::decodeName(QByteArray::fromStdString(nativeName_)));
    return file.absoluteDir().filePath(QStringLiteral("%1-%2.%3").arg(file.completeBaseName(), word, suffix));
}

void StreamDetailsWindow::saveRepairedCopy() {
    repair_->run();
}

// While a repaired copy is written, the row that tells of the walk tells of it.
void StreamDetailsWindow::showWriting(bool writing) {
    busyLabel_->setText(writing ? QStringLiteral("Reparierte Kopie wird geschrieben und geprüft …")
                                : QStringLiteral("Datei wird gelesen …"));
    busyLabel_->setVisible(writing);
    busyBar_->setVisible(writing);
    busyBar_->setRange(0, 1000);
    busyBar_->setValue(0);
}

void StreamDetailsWindow::closeEvent(QCloseEvent* event) {
    stopWalk();
    repair_->stop();
    QWidget::closeEvent(event);
}
