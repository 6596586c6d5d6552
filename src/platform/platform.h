#pragma once
// The platform the windows talk to: small interfaces, each with a real adapter.
// Tests replace single members (count beeps, answer message boxes, script the file chooser).
// Platform owns every adapter; references handed out stay valid while the Platform lives.

#include <QString>
#include <QStringList>
#include <memory>

#include "platform/media_control.h"
#include "platform/program_starter.h"
#include "platform/registry_hive.h"
#include "platform/short_path.h"

namespace quorvane {

class Beeper {
public:
    virtual ~Beeper() = default;
    virtual void beep() = 0;
};

enum class MsgIcon { None, Information, Exclamation, Critical };

// A modal box with a text, an icon, only an OK button, and a title.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void show(const QString& text, MsgIcon icon, const QString& title) = 0;
};

// Monotonic time in seconds: clock changes and midnight neither end nor prolong a wait.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double seconds() = 0;
};

class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void processEvents() = 0;
};

// What a file dialog is asked to do, in the dialog toolkit's own terms.
struct ChooserRequest {
    bool save = false;
    bool multiple = false;
    bool confirmOverwrite = false;
    QStringList nameFilters;  // "description (mask mask)"
    QString selectedFilter;
    QString directory;
    QString fileName;       // the name offered
    QString defaultSuffix;  // added to a typed name without extension, not to a listed file
};

struct ChooserResult {
    bool accepted = false;
    QStringList files;  // absolute paths, in the order the dialog gives them
};

class FileChooser {
public:
    virtual ~FileChooser() = default;
    virtual ChooserResult choose(const ChooserRequest& request) = 0;
};

struct Platform {
    std::unique_ptr<Beeper> beeper;
    std::unique_ptr<MessageBoxes> messageBoxes;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<EventPump> events;
    std::unique_ptr<FileChooser> fileChooser;
    std::unique_ptr<MediaControl> media;
    std::unique_ptr<ShortPathLookup> shortPath;
    std::unique_ptr<RegistryHive> registry;
    std::unique_ptr<ProgramStarter> programs;
    QString commandLine;  // the program's arguments joined by single blanks

    // A platform wired to the real adapters (QApplication must exist).
    static std::unique_ptr<Platform> real(const QStringList& arguments);

    void beep() { beeper->beep(); }
    void message(const QString& text, MsgIcon icon, const QString& title) {
        messageBoxes->show(text, icon, title);
    }
};

// The command line as one text: the arguments after the program name joined by single blanks.
QString joinCommandLine(const QStringList& arguments);

}  // namespace quorvane
