#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// A helper program a test starts (a private bus daemon, dbus-send), by a plain fork and exec.
// QProcess starts its children with clone(CLONE_VM | CLONE_VFORK): the child runs on the
// parent's memory until it execs, which ThreadSanitizer's runtime does not follow, so in the
// thread-sanitized run every test that started a helper that way ended in a report about Qt's
// own process code. A test's helper needs nothing QProcess adds (no event loop, no signals),
// only its first line of output and its exit.
class ChildProgram {
public:
    ChildProgram() = default;
    ~ChildProgram() { stop(); }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    enum class Output { read, passedThrough };
    enum class Errors { passedThrough, discarded };

    // Starts the program, its standard output to a pipe this object reads or left as the test's;
    // false when it cannot be started (a program that exists but fails to exec exits with 127).
    bool start(const QString& program, const QStringList& arguments, Output output = Output::read,
               Errors errors = Errors::passedThrough)
    {
        const int devNull = errors == Errors::discarded ? ::open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
        int out[2] = {-1, -1};
        if (output == Output::read && ::pipe2(out, O_CLOEXEC) != 0)
            return false;
        // Everything the child needs is made before the fork: between fork and exec a
        // multithreaded parent's child may only make async-signal-safe calls.
        std::vector<std::string> storage;
        storage.push_back(program.toStdString());
        for (const QString& argument : arguments)
            storage.push_back(argument.toStdString());
        std::vector<char*> argv;
        for (std::string& s : storage)
            argv.push_back(s.data());
        argv.push_back(nullptr);

        m_pid = ::fork();
        if (m_pid != 0 && devNull >= 0)
            ::close(devNull);
        if (m_pid < 0) {
            m_pid = -1;
            if (out[0] >= 0) {
                ::close(out[0]);
                ::close(out[1]);
            }
            return false;
        }
        if (m_pid == 0) {
            if (out[1] >= 0)
                ::dup2(out[1], STDOUT_FILENO);
            if (devNull >= 0)
                ::dup2(devNull, STDERR_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        if (out[1] >= 0)
            ::close(out[1]);
        m_out = out[0];
        return true;
    }

    // The first line the program writes, without its end, or empty when none comes before the
    // deadline or the program ends first.
    QString readLine(QDeadlineTimer deadline)
    {
        while (m_out >= 0) {
            const qsizetype end = m_buffer.indexOf('\n');
            if (end >= 0) {
                const QByteArray line = m_buffer.left(end);
                m_buffer.remove(0, end + 1);
                return QString::fromUtf8(line).trimmed();
            }
            pollfd p{m_out, POLLIN, 0};
            const int left = int(qMin<qint64>(deadline.remainingTime(), 1000));
            if (deadline.hasExpired() || ::poll(&p, 1, left < 0 ? 1000 : left) < 0)
                return {};
            if (!(p.revents & (POLLIN | POLLHUP)))
                continue;
            char chunk[512];
            const ssize_t n = ::read(m_out, chunk, sizeof chunk);
            if (n <= 0)
                return {};
            m_buffer.append(chunk, n);
        }
        return {};
    }

    // Waits for the program to end and gives its exit status, or -1 when it did not end
    // normally (or was never started).
    int wait()
    {
        if (m_pid <= 0)
            return -1;
        int status = 0;
        pid_t r;
        do {
            r = ::waitpid(m_pid, &status, 0);
        } while (r < 0 && errno == EINTR);
        m_pid = -1;
        closeOutput();
        return r > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Asks the program to end (SIGTERM), and kills it when it has not within five seconds.
    void stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            QDeadlineTimer deadline(5000);
            int status = 0;
            while (::waitpid(m_pid, &status, WNOHANG) == 0) {
                if (deadline.hasExpired()) {
                    ::kill(m_pid, SIGKILL);
                    ::waitpid(m_pid, &status, 0);
                    break;
                }
                ::usleep(10000);
            }
            m_pid = -1;
        }
        closeOutput();
    }

    // Runs the program to its end with its output passed through; its exit status, -1 when
    // it could not run or did not end normally.
    static int run(const QString& program, const QStringList& arguments)
    {
        ChildProgram child;
        if (!child.start(program, arguments, Output::passedThrough))
            return -1;
        return child.wait();
    }

private:
    void closeOutput()
    {
        if (m_out >= 0)
            ::close(m_out);
        m_out = -1;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    QByteArray m_buffer;
};
