// libFuzzer target for the path the autostart entry's Exec line is written from: the launcher
// sits wherever the user put the application bundle, so its path can hold any character a file
// name can. The fuzzer reads the written value back by the Desktop Entry rules, independently
// of the writer (string escapes first, then the quoting of the one argument and %%), and checks
// that it names exactly the same program and keeps the entry's line whole.
#include "platform/desktop/XdgAutostartLoginItemService.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

// Undoes the escapes a desktop entry allows in a string value (\s \n \t \r \\), so the fuzzer can
// compare the path read back from the written entry with the one it asked for.
std::optional<QString> unescapeString(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (++i == value.size())
            return std::nullopt;
        switch (value[i].unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default: return std::nullopt;
        }
    }
    return out;
}

// "The Exec key": one argument in double quotes with " ` $ \ escaped by a backslash, and a
// literal % written %%. Anything else (a second argument, a field code) fails.
std::optional<QString> unquoteSingleArgument(const QString& exec)
{
    if (exec.size() < 2 || exec.front() != QLatin1Char('"') || exec.back() != QLatin1Char('"'))
        return std::nullopt;
    QString out;
    for (qsizetype i = 1; i < exec.size() - 1; ++i) {
        const QChar c = exec[i];
        if (c == QLatin1Char('"'))
            return std::nullopt; // the quoted argument would end here
        if (c == QLatin1Char('\\')) {
            if (++i == exec.size() - 1)
                return std::nullopt;
            const QChar next = exec[i];
            if (next != QLatin1Char('"') && next != QLatin1Char('`') && next != QLatin1Char('$') && next != QLatin1Char('\\'))
                return std::nullopt;
            out += next;
        } else if (c == QLatin1Char('%')) {
            if (++i == exec.size() - 1 || exec[i] != QLatin1Char('%'))
                return std::nullopt;
            out += QLatin1Char('%');
        } else if (c == QLatin1Char('`') || c == QLatin1Char('$')) {
            return std::nullopt; // must have been escaped
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // No file name holds a NUL character.
    if (path.contains(QChar(0)))
        return 0;
    const QString value = XdgAutostartLoginItemService::execValue(path);
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        std::abort(); // the Exec line would end early and the rest become a key of its own
    const auto exec = unescapeString(value);
    if (!exec)
        std::abort();
    const auto program = unquoteSingleArgument(*exec);
    if (!program || *program != path)
        std::abort();
    return 0;
}
