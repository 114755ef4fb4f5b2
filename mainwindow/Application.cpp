#include "mainwindow/Application.h"

#include "analysis/io/IoError.h"

#include <QFileInfo>
#include <QMessageBox>

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv) {
    setApplicationName(ApplicationTitle(QString::fromLocal8Bit(argv[0])));
    // Ties the windows to the menu entry, whose icon and name the desktop then shows.
    setDesktopFileName(QStringLiteral("io.github.mpegheader.mpegheader"));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error);
    }
    return false;
}

QString ApplicationTitle(const QString& executablePath) {
    const QString name = QFileInfo(executablePath).fileName().section(QLatin1Char('.'), 0, 0);
    // Executables here are named in lower case; the title still starts with a capital.
    return name.left(1).toUpper() + name.mid(1).toLower();
}

void ShowException(const std::exception& error) {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(),
                    QString::fromStdString(mpeg::asSentence(error.what())), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
