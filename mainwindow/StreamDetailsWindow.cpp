#include "mainwindow/StreamDetailsWindow.h"

#include "analysis/FrameHeader.h"
#include "analysis/InputFile.h"
#include "analysis/IoError.h"
#include "analysis/ReportText.h"
#include "analysis/StreamCheck.h"
#include "analysis/StreamProbe.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

namespace {

// Runs on the worker thread: the check's verdict and findings, then everything the command line's
// details report holds; or the message of the failure that ended the walk, as the command line
// words it.
//
// The file is opened once, for the header and the walk, as the command line does: a pipe hands
// out its bytes only once, and a second open would walk the stream from where the header read
// left it. The walk reads the file again from its start, which a pipe cannot do: it fails there.
QString detailsOf(const std::string& fileName, const std::stop_token& stop) {
    try {
        // A pipe whose writer sends nothing must not keep the thread, which the window's end
        // waits for, beyond a stop.
        mpeg::InputFile file(fileName, [&stop] { return !stop.stop_requested(); });
        mpeg::HeaderBytes bytes{};
        file.readExact(bytes.data(), bytes.size());
        const mpeg::FrameHeader header = mpeg::decodeFrameHeader(bytes);
        file.seek(0);
        const mpeg::StreamInfo info = mpeg::probeStream(file, file.size(), stop);
        file.close();
        // The verdict first, then the header and the stream as the command line prints them.
        return QString::fromStdString(mpeg::checkReport(mpeg::checkStream(info)) + "\n" +
                                      mpeg::headerReport(fileName, header) + mpeg::streamReport(info));
    } catch (const mpeg::IoError& error) {
        return QString::fromStdString(mpeg::failureText(error));
    } catch (const std::exception& error) {
        // A failed allocation has no better message than its own.
        return QString::fromStdString(mpeg::asSentence(error.what()));
    }
}

} // namespace

StreamDetailsWindow::StreamDetailsWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , busyLabel_(new QLabel(QStringLiteral("Datei wird gelesen …")))
    , busyBar_(new QProgressBar)
    , text_(new QPlainTextEdit)
    , copyButton_(new QPushButton(QStringLiteral("Kopieren"))) {
    setObjectName(QStringLiteral("StreamDetailsWindow"));
    // A bar with no range moves to and fro: busy, with no promise of how long.
    busyBar_->setRange(0, 0);
    busyBar_->setTextVisible(false);
    auto* busyRow = new QHBoxLayout;
    busyRow->addWidget(busyLabel_);
    busyRow->addWidget(busyBar_, 1);

    text_->setReadOnly(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* closeButton = new QPushButton(QStringLiteral("Schließen"));
    copyButton_->setToolTip(QStringLiteral("Den ganzen Bericht in die Zwischenablage kopieren"));
    connect(copyButton_, &QPushButton::clicked, this, &StreamDetailsWindow::copyAll);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(copyButton_);
    buttonRow->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(busyRow);
    layout->addWidget(text_, 1);
    layout->addLayout(buttonRow);
    resize(560, 520);
    setBusy(false);
}

StreamDetailsWindow::~StreamDetailsWindow() {
    // Every walk must end before the window does: a finished one posts its result to it.
    for (auto& [walk, thread] : walks_)
        thread.request_stop();
    walks_.clear();
}

void StreamDetailsWindow::showFile(const QString& shownName, const std::string& nativeName) {
    shownName_ = shownName;
    nativeName_ = nativeName;
    setWindowTitle(QStringLiteral("Stream-Details – %1").arg(QFileInfo(shownName).fileName()));
    startWalk();
}

void StreamDetailsWindow::startWalk() {
    stopWalk();
    text_->clear();
    setBusy(true);
    const std::uint64_t walk = ++lastWalk_;
    currentWalk_ = walk;
    walks_.emplace(walk, std::jthread([this, walk, fileName = nativeName_](const std::stop_token& stop) {
                       QString result = detailsOf(fileName, stop);
                       QMetaObject::invokeMethod(
                           this, [this, walk, result = std::move(result)] { endWalk(walk, result); },
                           Qt::QueuedConnection);
                   }));
}

void StreamDetailsWindow::stopWalk() {
    if (const auto running = walks_.find(currentWalk_); running != walks_.end())
        running->second.request_stop();
    currentWalk_ = 0;
    setBusy(false);
}

void StreamDetailsWindow::endWalk(std::uint64_t walk, const QString& result) {
    // The thread posted this as its last act: joining it takes no time.
    walks_.erase(walk);
    if (walk != currentWalk_)
        return;
    currentWalk_ = 0;
    text_->setPlainText(result);
    setBusy(false);
    emit walkEnded();
}

bool StreamDetailsWindow::isBusy() const {
    return currentWalk_ != 0;
}

QString StreamDetailsWindow::text() const {
    return text_->toPlainText();
}

void StreamDetailsWindow::setBusy(bool busy) {
    busyLabel_->setVisible(busy);
    busyBar_->setVisible(busy);
    copyButton_->setEnabled(!busy);
}

void StreamDetailsWindow::copyAll() {
    QGuiApplication::clipboard()->setText(text_->toPlainText());
}

void StreamDetailsWindow::closeEvent(QCloseEvent* event) {
    stopWalk();
    QWidget::closeEvent(event);
}
