// The media command parser on its own: which text gives which command or status.
#include "platform/media_command.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using Verb = MediaCommand::Verb;

// Takes its arguments in the order of the command text, while MediaCommand lists the alias first.
MediaCommand open(QByteArray element, QByteArray device, QByteArray alias) {
    return {Verb::Open, alias, element, device, std::nullopt};
}
// Without a from value the field stays empty, which is distinct from an explicit 0: "play MyAlias"
// and "play MyAlias from 0" give different commands.
MediaCommand onAlias(Verb verb, QByteArray alias, std::optional<qint64> from = std::nullopt) {
    return {verb, alias, {}, {}, from};
}

struct Accepted {
    const char* text;
    MediaCommand expected;
};

// The type and alias clauses are matched at the end of the text, so in "open /m/a alias b type
// MPEGVideo alias MyAlias" the element is "/m/a alias b". Keywords match in either case, and
// device and alias come out in lower case, but the element keeps its case because it is a path.
TEST(MediaCommandParser, AcceptsTheFourCommandsWithTheElementTakenUpToTheFinalClause) {
    const Accepted cases[] = {
        {"open /m/song.mp3 type MPEGVideo alias MyAlias",
         open("/m/song.mp3", "mpegvideo", "myalias")},
        // blanks inside the path belong to the element
        {"open /m/my song.mp3 type MPEGVideo alias MyAlias",
         open("/m/my song.mp3", "mpegvideo", "myalias")},
        // a file name that holds keywords cannot change the command
        {"open /m/x type waveaudio alias evil.wav type MPEGVideo alias MyAlias",
         open("/m/x type waveaudio alias evil.wav", "mpegvideo", "myalias")},
        {"open /m/a alias b type MPEGVideo alias MyAlias",
         open("/m/a alias b", "mpegvideo", "myalias")},
        // the element is taken byte for byte: no quotes are removed, no blanks trimmed
        {"open \"/m/q.mp3\" type MPEGVideo alias A", open("\"/m/q.mp3\"", "mpegvideo", "a")},
        {"open  /m/lead.mp3 type MPEGVideo alias A", open(" /m/lead.mp3", "mpegvideo", "a")},
        {"OPEN /m/Up.MP3 TYPE mpegvideo ALIAS MyAlias", open("/m/Up.MP3", "mpegvideo", "myalias")},
        {"play MyAlias from 0", onAlias(Verb::Play, "myalias", 0)},
        {"play MyAlias from 1500", onAlias(Verb::Play, "myalias", 1500)},
        {"play MyAlias", onAlias(Verb::Play, "myalias")},
        {"  stop   MyAlias  ", onAlias(Verb::Stop, "myalias")},
        {"close MyAlias", onAlias(Verb::Close, "myalias")},
    };
    for (const Accepted& c : cases) {
        const ParsedMediaCommand parsed = parseMediaCommand(c.text);
        EXPECT_EQ(parsed.status, 0) << c.text;
        EXPECT_EQ(parsed.command, c.expected) << c.text;
    }
}

// Cut at the NUL, the first command is just "open /m/a" and lacks its type and alias, while the
// second is a complete "close A".
TEST(MediaCommandParser, CommandEndsAtItsFirstNulAsACStringWould) {
    // An array with its size, because a plain C string would already end at the NUL before the
    // parser saw it. The 1 taken off is the closing terminator.
    static const char openWithNul[] = "open /m/a\0.mp3 type MPEGVideo alias A";
    EXPECT_EQ(parseMediaCommand(QByteArray(openWithNul, sizeof openWithNul - 1)).status,
              mcierr::kMissingParameter);
    static const char closeWithNul[] = "close A\0 B";
    const ParsedMediaCommand parsed =
        parseMediaCommand(QByteArray(closeWithNul, sizeof closeWithNul - 1));
    EXPECT_EQ(parsed.status, 0);
    EXPECT_EQ(parsed.command, onAlias(Verb::Close, "a"));
}

struct Refused {
    const char* text;
    qint32 status;
};

// The status depends on how far the text makes sense: the verb must match as a whole word
// ("opened" is unknown), then its operands must be present, then what follows must fit. A bare
// "open" lacks a parameter, but a bare "play" lacks a device name. After "from", a missing number,
// a word and a negative number all count as a bad integer.
TEST(MediaCommandParser, RefusesMalformedCommandsWithTheirStatus) {
    const Refused cases[] = {
        {"", mcierr::kMissingCommandString},
        {"   ", mcierr::kMissingCommandString},
        {"pause MyAlias", mcierr::kUnrecognizedCommand},
        {"opened /m/a.mp3 type MPEGVideo alias A", mcierr::kUnrecognizedCommand},
        {"open", mcierr::kMissingParameter},
        {"open /m/a.mp3", mcierr::kMissingParameter},
        {"open /m/a.mp3 type MPEGVideo", mcierr::kMissingParameter},
        {"open /m/a.mp3 alias A", mcierr::kMissingParameter},
        {"open /m/a.mp3 alias A type MPEGVideo", mcierr::kMissingParameter},
        {"open type MPEGVideo alias A", mcierr::kMissingParameter},
        {"open  type MPEGVideo alias A", mcierr::kMissingParameter},
        {"open /m/a.mp3 type  alias A", mcierr::kMissingParameter},
        {"play", mcierr::kMissingDeviceName},
        {"stop", mcierr::kMissingDeviceName},
        {"close", mcierr::kMissingDeviceName},
        {"play A from", mcierr::kBadInteger},
        {"play A from zero", mcierr::kBadInteger},
        {"play A from -5", mcierr::kBadInteger},
        {"play A to 5", mcierr::kUnrecognizedKeyword},
        {"play A from 0 wait", mcierr::kUnrecognizedKeyword},
        {"stop A now", mcierr::kUnrecognizedKeyword},
        {"close A B", mcierr::kUnrecognizedKeyword},
    };
    for (const Refused& c : cases) {
        // Only the status is compared; what the command holds after a refusal is left open.
        EXPECT_EQ(parseMediaCommand(c.text).status, c.status) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace quorvane
