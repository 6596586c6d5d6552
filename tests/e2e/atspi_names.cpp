// Prints the accessibility tree of the programs on the session's accessibility bus (AT-SPI), as
// the screen readers see it: one line per object, its role and name, indented by depth, and its
// text for objects that have one, and "[selected]" after the selected ones. For end-to-end runs,
// which look for a window's texts there.
//   atspi-names
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <cstdio>

namespace {

// Asks the session bus for the address of the accessibility bus, connects to it and walks the
// object tree from the registry's root, printing each parent before its children. An object is
// known by a service and a path together, because children may belong to another program than
// their parent. Every question is a blocking call with a two-second limit, and a failed one counts
// as an empty answer, so the walk goes on past objects that do not reply. The depth and object
// limits keep the walk finite.
constexpr int kMaxDepth = 16;
int visited = 0;
constexpr int kMaxObjects = 5000;

QVariant property(QDBusConnection& bus, const QString& service, const QString& path,
                  const char* name) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.a11y.atspi.Accessible") << QString::fromLatin1(name);
    const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    // Get wraps its value in a D-Bus variant, so it is unwrapped twice: once from the argument and
    // once from the QDBusVariant. A failed call returns an invalid QVariant above, which callers
    // read as an empty string.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// Returns the first reply argument as text. An error reply, as from an object without the
// interface asked for, gives an empty string.
QString call(QDBusConnection& bus, const QString& service, const QString& path,
             const char* interface, const char* method, const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        service, path, QString::fromLatin1(interface), QString::fromLatin1(method));
    message.setArguments(arguments);
    const QDBusMessage reply = bus.call(message, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().first().toString();
}

// Whether the state set (two 32-bit words) has ATSPI_STATE_SELECTED.
bool selected(QDBusConnection& bus, const QString& service, const QString& path) {
    constexpr int kSelected = 23;  // ATSPI_STATE_SELECTED
    const QDBusMessage reply = bus.call(
        QDBusMessage::createMethodCall(service, path, QStringLiteral("org.a11y.atspi.Accessible"),
                                       QStringLiteral("GetState")),
        QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    // Qt hands over an array like this still marshalled, so it has to be read out through
    // QDBusArgument.
    const QDBusArgument words = reply.arguments().first().value<QDBusArgument>();
    QList<uint> states;
    words >> states;
    // Bit 23 lies in the first word, so the second is not needed. The shift binds before the mask:
    // 0x00800000 >> 23 is 1.
    return !states.isEmpty() && (states.first() >> kSelected & 1u);
}

void walk(QDBusConnection& bus, const QString& service, const QString& path, int depth) {
    // The root has depth 0, so levels 0 to 16 are printed. Depth is tested first, so objects that
    // lie too deep do not use up the object count.
    if (depth > kMaxDepth || ++visited > kMaxObjects) return;
    const QString name = property(bus, service, path, "Name").toString();
    const QString role = call(bus, service, path, "org.a11y.atspi.Accessible", "GetRoleName");
    // The offsets 0 and -1 ask for the text from its start to its end.
    const QString text = call(bus, service, path, "org.a11y.atspi.Text", "GetText", {0, -1});
    std::printf("%s%s\t%s%s%s%s\n", QByteArray(depth * 2, ' ').constData(), qPrintable(role),
                qPrintable(name), text.isEmpty() ? "" : "\t", qPrintable(text),
                selected(bus, service, path) ? "\t[selected]" : "");
    QDBusMessage children = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
    const QDBusMessage reply = bus.call(children, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
    // Must stay const: on a non-const QDBusArgument, beginStructure() picks the overload that
    // writes instead of the one that reads.
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    QList<QPair<QString, QString>> found;
    list.beginArray();
    while (!list.atEnd()) {
        QString childService;
        QDBusObjectPath childPath;
        list.beginStructure();
        // Each child is a structure of service name and object path, and must be read in that
        // order.
        list >> childService >> childPath;
        list.endStructure();
        found.append({childService, childPath.path()});
    }
    list.endArray();
    // Recurses with the child's own service, not the parent's.
    for (const auto& [childService, childPath] : found)
        walk(bus, childService, childPath, depth + 1);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusInterface launcher(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                            QStringLiteral("org.a11y.Bus"), QDBusConnection::sessionBus());
    const QDBusReply<QString> address = launcher.call(QStringLiteral("GetAddress"));
    if (!address.isValid()) {
        std::fprintf(stderr, "atspi-names: no accessibility bus\n");
        return 1;
    }
    // "a11y" is only this process's name for the connection.
    QDBusConnection bus = QDBusConnection::connectToBus(address.value(), QStringLiteral("a11y"));
    if (!bus.isConnected()) return 1;
    walk(bus, QStringLiteral("org.a11y.atspi.Registry"),
         QStringLiteral("/org/a11y/atspi/accessible/root"), 0);
    // Zero says that the bus was reached, even if a limit cut the walk short.
    return 0;
}
