#pragma once

#include <QObject>
#include <QString>

class AppDelegate;
class QSocketNotifier;

// Lets a whole-program test drive the running application through its standard input, one
// command a line, each answered on standard output with one line starting "ok" or "error".
// Part of the test build of the application only (CorvaneUnderTest). Commands:
//   exposed                   "ok 1" once the window is on the screen (and painted), else "ok 0"
//   geometry <objectName>     the named widget's rectangle on the screen: "ok x y w h"
//   slider <label> <value>    moves the slider of the row labelled <label> (e.g. "Brightness:")
//                             to <value>, "min" or "max", as a user's drag would
//   grab <file>               writes a picture of the window's content to <file> (PNG)
//   frames                    "ok <n>": frames the preview has painted so far
//   select <index>            chooses the camera at <index> in the camera picker
//   profiles                  "ok <row>|<row>|...": the profile picker's rows
//   activations               "ok <n>": how often another start brought the window forward
//   visible                   "ok 1" while the window is shown, "ok 0" while it is hidden
//   close                     closes the window as its close button does
//   background on|off         switches "Keep running in the background"
//   rates <read> <push>       sets the read and push rates (periods in seconds, 0: disabled)
//   sets                      "ok <n>": SET_CUR requests all simulated cameras have answered
//   quit                      asks to quit, as the Quit command does
class TestCommandChannel : public QObject {
    Q_OBJECT
public:
    explicit TestCommandChannel(AppDelegate& delegate, QObject* parent = nullptr);

private:
    void readCommands();
    QString run(const QString& line);

    AppDelegate& m_delegate;
    QSocketNotifier* m_notifier;
    QByteArray m_buffer;
    int m_activations = 0;
};
