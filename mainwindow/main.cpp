#include "Application.h"
#include "TForm1.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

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
    const int status = application.exec();
    Form1 = nullptr;
    return status;
}
