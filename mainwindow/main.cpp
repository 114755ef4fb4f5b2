#include "mainwindow/Application.h"
#include "mainwindow/NativeFileName.h"
#include "mainwindow/TForm1.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    TApplication application(argc, argv);

    // The tool speaks German; so should the buttons of Qt's own dialogs, where the translation
    // is installed.
    QTranslator qtGerman;
    if (qtGerman.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        application.installTranslator(&qtGerman);

    TApplication::setWindowIcon(QIcon(QStringLiteral(":/mpegheader.svg")));

    TForm1 form;
    Form1 = &form;
    form.show();
    // `mpegheader FILE`: the application object has taken Qt's own options (-platform, ...) out
    // of argv; on Linux what is left are the bytes the shell or the file manager passed.
    if (const auto file = NativeFileArgument(std::vector<std::string>(argv + 1, argv + argc)))
        form.openFileLater(*file);
    const int status = application.exec();
    Form1 = nullptr;
    return status;
}
