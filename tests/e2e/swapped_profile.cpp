// Writes the ICC profile of a screen whose red and green are swapped (tests/support's
// swappedRedGreenProfile()) to the file named by its argument, for a test to put on the root
// window.
#include <QFile>

#include "support/icc_profiles.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    QFile file(QString::fromLocal8Bit(argv[1]));
    const QByteArray profile = quorvane::testing::swappedRedGreenProfile();
    return file.open(QIODevice::WriteOnly) && file.write(profile) == profile.size() ? 0 : 1;
}
