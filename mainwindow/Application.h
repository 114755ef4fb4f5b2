#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <utility>

// The application object. Its title is the executable's name without folder and extension, the
// first letter upper case and the rest lower case ("Mpegheader").
class TApplication : public QApplication {
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);

    // A failure that escaped a command handler is reported here rather than unwinding
    // through Qt's event dispatch.
    bool notify(QObject* receiver, QEvent* event) override;
};

// "mpegheader" and "/usr/bin/MPEGHEADER.exe" both give "Mpegheader"; the name is cut at its
// first ".", so "a.b.c" gives "A".
QString ApplicationTitle(const QString& executablePath);

// Reports a failed command to the user: a message box with the stop icon and one OK button,
// the application's title as its caption and the error's message as a sentence.
void ShowException(const std::exception& error);

// Wraps a command handler so that a failure ends the command and is shown in the message box;
// the tool then goes on.
template <typename Handler> auto Guarded(Handler handler) {
    return [handler = std::move(handler)]() {
        try {
            handler();
        } catch (const std::exception& error) {
            ShowException(error);
        }
    };
}
