#include "mainwindow/Application.h"
#include "mainwindow/NativeFileName.h"
#include "mainwindow/StartOptions.h"
#include "mainwindow/TForm1.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char* argv[]) {
    // Qt takes its own options (-platform, -reverse, ...) out of the arguments it is given,
    // wherever they stand. What follows "--" are file names, whatever they look like: Qt sees
    // only the arguments before it.
    char** const end = argv + std::max(argc, 0);
    char** const dashes = std::find(std::min(argv + 1, end), end, std::string_view("--"));
    const std::vector<std::string> afterOptions(dashes, end);

    // --help and --version answer on the terminal, before any window.
    const StartRequest request = startRequest({std::min(argv + 1, dashes), dashes});
    if (request != StartRequest::Window) {
        const std::string text = request == StartRequest::Help
                                     ? helpText(argc > 0 && argv[0] != nullptr ? argv[0] : "mpegheader")
                                     : versionText();
        return std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
    }
    std::vector<char*> qtArguments(argv, dashes);
    qtArguments.push_back(nullptr);
    int qtArgumentCount = static_cast<int>(qtArguments.size()) - 1;
    TApplication application(qtArgumentCount, qtArguments.data());

    // The tool speaks German; so should the buttons of Qt's own dialogs, where the translation
    // is installed.
    QTranslator qtGerman;
    if (qtGerman.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        application.installTranslator(&qtGerman);

    TApplication::setWindowIcon(QIcon(QStringLiteral(":/mpegheader.svg")));

    TForm1 form;
    Form1 = &form;
    form.show();
    // `mpegheader FILE`: what Qt left of the arguments before "--", on Linux the bytes the shell
    // or the file manager passed, then "--" and the names after it.
    std::vector<std::string> arguments(qtArguments.begin() + std::min(qtArgumentCount, 1),
                                       qtArguments.begin() + qtArgumentCount);
    arguments.insert(arguments.end(), afterOptions.begin(), afterOptions.end());
    if (const auto file = NativeFileArgument(arguments))
        form.openFileLater(*file);
    const int status = application.exec();
    Form1 = nullptr;
    return status;
}
