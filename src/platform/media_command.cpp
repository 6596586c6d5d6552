/*
 * Turns one command text into a verb with its operands, or into a status number. The first word
 * picks the parser: open is read from its end because a file path may hold blanks, while play,
 * stop and close are split into words. A failure carries an empty command, so callers must test
 * the status before they use the operands.
 */
#include "platform/media_command.h"

#include <QByteArrayList>

namespace quorvane {
namespace {

ParsedMediaCommand failure(qint32 status) { return {status, {}}; }

bool endsWithWord(const QByteArray& text, const char* word) {
    return text.toLower().endsWith(QByteArray(" ") + word);
}

// "ELEMENT type DEVICE alias NAME", read from the end so that only the final clause counts.
ParsedMediaCommand parseOpen(const QByteArray& rest) {
    ParsedMediaCommand parsed;
    parsed.command.verb = MediaCommand::Verb::Open;

    // For "a b.avi type T alias N" the last blank yields alias "n", the next one from the end
    // yields device "t", and "a b.avi" remains as the element.
    const qsizetype aliasBlank = rest.lastIndexOf(' ');
    if (aliasBlank < 0) return failure(mcierr::kMissingParameter);
    QByteArray head = rest.left(aliasBlank);
    if (!endsWithWord(head, "alias")) return failure(mcierr::kMissingParameter);
    parsed.command.alias = rest.mid(aliasBlank + 1).toLower();
    // sizeof counts the closing NUL, so this chops the 6 bytes of " alias", blank included.
    head.chop(int(sizeof(" alias") - 1));

    const qsizetype deviceBlank = head.lastIndexOf(' ');
    if (deviceBlank < 0) return failure(mcierr::kMissingParameter);
    parsed.command.device = head.mid(deviceBlank + 1).toLower();
    head = head.left(deviceBlank);
    if (!endsWithWord(head, "type")) return failure(mcierr::kMissingParameter);
    head.chop(int(sizeof(" type") - 1));

    parsed.command.element = head;
    // Doubled blanks can leave either part empty, as in "a type  alias n", which has no device.
    // The alias needs no such test, since the trimmed command cannot end in a blank.
    if (parsed.command.element.isEmpty() || parsed.command.device.isEmpty())
        return failure(mcierr::kMissingParameter);
    return parsed;
}

QByteArrayList words(const QByteArray& text) {
    QByteArrayList result = text.split(' ');
    // Runs of blanks split into empty entries, which would otherwise count as arguments.
    result.removeAll(QByteArray());
    return result;
}

// "NAME [from MS]" for play; "NAME" alone for stop and close.
ParsedMediaCommand parseAliasCommand(MediaCommand::Verb verb, const QByteArrayList& args) {
    ParsedMediaCommand parsed;
    parsed.command.verb = verb;
    if (args.isEmpty()) return failure(mcierr::kMissingDeviceName);
    parsed.command.alias = args[0].toLower();
    if (args.size() == 1) return parsed;
    // Only play may have more than a name, so "stop n from 5" ends here with 259.
    if (verb != MediaCommand::Verb::Play || args[1].toLower() != "from")
        return failure(mcierr::kUnrecognizedKeyword);
    if (args.size() < 3) return failure(mcierr::kBadInteger);
    bool ok = false;
    const qint64 from = args[2].toLongLong(&ok);
    // Text that is no number, a value too large for 64 bits and a negative start all give 270.
    // This comes before the test for surplus words, so "play n from x y" gives 270 and not 259.
    if (!ok || from < 0) return failure(mcierr::kBadInteger);
    if (args.size() > 3) return failure(mcierr::kUnrecognizedKeyword);
    parsed.command.fromMs = from;
    return parsed;
}

}  // namespace

ParsedMediaCommand parseMediaCommand(const QByteArray& text) {
    // The command is a C string on the original interface: it ends at its first NUL.
    const qsizetype nul = text.indexOf('\0');
    const QByteArray command = (nul < 0 ? text : text.left(nul)).trimmed();
    if (command.isEmpty()) return failure(mcierr::kMissingCommandString);

    const qsizetype blank = command.indexOf(' ');
    const QByteArray verb = command.left(blank < 0 ? command.size() : blank).toLower();
    // Only one blank is cut off, so further blanks stay part of the element.
    const QByteArray rest = blank < 0 ? QByteArray() : command.mid(blank + 1);

    if (verb == "open") return parseOpen(rest);
    if (verb == "play") return parseAliasCommand(MediaCommand::Verb::Play, words(rest));
    if (verb == "stop") return parseAliasCommand(MediaCommand::Verb::Stop, words(rest));
    if (verb == "close") return parseAliasCommand(MediaCommand::Verb::Close, words(rest));
    return failure(mcierr::kUnrecognizedCommand);
}

}  // namespace quorvane
