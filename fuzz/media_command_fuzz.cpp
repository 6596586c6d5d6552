// The media command parser over any bytes: a status, never a crash. A refused command carries
// nothing an engine could act on; an accepted one says exactly what the text said (open: its
// parts written back give the same text; play, stop and close: the verb, name and position are
// the words that were sent) and parses the same when written back; a verb and a name alone are
// always understood; nothing after a NUL counts.
#include <QByteArray>
#include <QByteArrayList>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "platform/media_command.h"

using namespace quorvane;

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "media_command_fuzz: %s\n", what);
    std::abort();
}

bool oneWord(const QByteArray& word) {
    return !word.isEmpty() && !word.contains(' ') && !word.contains('\0');
}

bool knownStatus(qint32 status) {
    for (qint32 known :
         {mcierr::kUnrecognizedKeyword, mcierr::kUnrecognizedCommand, mcierr::kMissingCommandString,
          mcierr::kBadInteger, mcierr::kMissingParameter, mcierr::kMissingDeviceName}) {
        if (status == known) return true;
    }
    return false;
}

// The blank-separated words of what was sent: the text up to its first NUL, trimmed.
QByteArrayList sentWords(const QByteArray& text) {
    const qsizetype nul = text.indexOf('\0');
    QByteArrayList words = (nul < 0 ? text : text.left(nul)).trimmed().split(' ');
    words.removeAll(QByteArray());
    return words;
}

// The command text the parsed command stands for, keywords in lower case.
QByteArray written(const MediaCommand& c) {
    switch (c.verb) {
        case MediaCommand::Verb::Open:
            return "open " + c.element + " type " + c.device + " alias " + c.alias;
        case MediaCommand::Verb::Play:
            return "play " + c.alias + (c.fromMs ? " from " + QByteArray::number(*c.fromMs) : "");
        case MediaCommand::Verb::Stop:
            return "stop " + c.alias;
        case MediaCommand::Verb::Close:
            return "close " + c.alias;
    }
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const ParsedMediaCommand parsed = parseMediaCommand(text);
    const QByteArrayList words = sentWords(text);
    const QByteArray verb = words.isEmpty() ? QByteArray() : words[0].toLower();

    // "stop NAME", "close NAME" and "play NAME" are always understood.
    if (words.size() == 2 && (verb == "stop" || verb == "close" || verb == "play"))
        check(parsed.status == 0, "a command of a verb and a name was refused");

    // Whatever follows the first NUL is not part of the command.
    check(
        parseMediaCommand(text + QByteArray("\0open x type y alias z", 22)).status == parsed.status,
        "bytes after a NUL changed the result");

    if (parsed.status != 0) {
        check(knownStatus(parsed.status), "unknown status");
        check(parsed.command == MediaCommand{}, "a refused command carries a command");
        return 0;
    }

    const MediaCommand& c = parsed.command;
    check(oneWord(c.alias) && c.alias == c.alias.toLower(), "alias is not one lower-case word");
    if (c.verb == MediaCommand::Verb::Open) {
        check(!c.element.isEmpty() && !c.element.contains('\0'), "empty element");
        check(oneWord(c.device) && c.device == c.device.toLower(), "device is not one word");
        check(!c.fromMs, "open with a position");
        // Nothing of the text is dropped or reinterpreted: the element is taken byte for byte.
        const QByteArray sent =
            text.left(text.indexOf('\0') < 0 ? text.size() : text.indexOf('\0'));
        check(written(c).toLower() == sent.trimmed().toLower(), "open command not what was sent");
    } else {
        check(c.element.isEmpty() && c.device.isEmpty(), "element or device outside open");
        check(!c.fromMs || (c.verb == MediaCommand::Verb::Play && *c.fromMs >= 0),
              "position outside play or negative");
        // Word by word what was sent: the verb, the name, and for play an optional position.
        const QByteArray expectedVerb = c.verb == MediaCommand::Verb::Play   ? "play"
                                        : c.verb == MediaCommand::Verb::Stop ? "stop"
                                                                             : "close";
        check(verb == expectedVerb, "not the verb that was sent");
        check(words.size() >= 2 && c.alias == words[1].toLower(), "not the name that was sent");
        if (c.verb == MediaCommand::Verb::Play && words.size() != 2) {
            check(words.size() == 4 && words[2].toLower() == "from", "play with other words");
            check(c.fromMs && *c.fromMs == words[3].toLongLong(), "not the position sent");
        } else {
            check(words.size() == 2 && !c.fromMs, "more words than a verb and a name");
        }
    }
    const ParsedMediaCommand again = parseMediaCommand(written(c));
    check(again.status == 0 && again.command == c, "the written command parses differently");
    return 0;
}
