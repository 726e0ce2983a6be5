#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// Who holds a video node open: the programs of this user that have it among their open files.
// When the driver answers "busy" the user wants to know which program to close, and the kernel
// tells no more than that the node is in use, so the process table is searched for it.
//
// Only the user's own processes can be looked into (another user's open files are not ours to
// read), so a node that none of them holds is held by another user's program, or by a system
// service. Our own process is left out: it keeps the node open for the camera's controls.
class NodeHolders {
public:
    struct Holder {
        qint64 pid = 0;
        QString name; // the desktop entry's name of its program where one matches, else its command name

        bool operator==(const Holder&) const = default;
    };

    struct Where {
        QString procRoot = QStringLiteral("/proc");
        QStringList applicationFolders; // desktop entries' folders ("applications"), in search order
        uid_t user = 0;
        qint64 ownPid = 0;

        // This process's user and the desktop's folders of desktop entries.
        static Where here();
    };

    // The user's processes, other than this one, that have `nodePath` open (the same file, not
    // merely the same name: a link to the node counts), in the order of their process IDs.
    static QList<Holder> of(const QString& nodePath, const Where& where = Where::here());

    // "v4l2-ctl (process 4242)", several joined by commas; "another user's program" when the list
    // is empty. The word for the empty case comes from the caller, which may translate it.
    static QString describe(const QList<Holder>& holders, const QString& noneOfOurs);
};
