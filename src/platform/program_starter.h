#pragma once
// Starting a program by the path of its file, and the file-exists test that goes with it.

#include <QString>

namespace quorvane {

class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    // Starts the program file at program without waiting for it: no shell, no arguments, so
    // the whole text (blanks included) is the file. False when it is missing or cannot run.
    virtual bool start(const QString& program) = 0;
};

class ProcessStarter : public ProgramStarter {
public:
    bool start(const QString& program) override;
};

// True for an ordinary file that is not hidden; folders and hidden files do not count.
bool fileExists(const QString& path);

}  // namespace quorvane
