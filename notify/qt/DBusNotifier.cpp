// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/qt/DBusNotifier.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QImage>

#include "display/Resources.h"

namespace {

// The "image-data" hint, (iiibiiay): the icon's pixels travel with the notice, so it shows
// also when the program is not installed and its icon name means nothing to the service.
struct NotificationImage {
    int Width = 0;
    int Height = 0;
    int RowStride = 0;
    bool HasAlpha = true;
    int BitsPerSample = 8;
    int Channels = 4;
    QByteArray Data;
};

QDBusArgument& operator<<(QDBusArgument& argument, const NotificationImage& image) {
    argument.beginStructure();
    // The order and types of these fields make up the signature on the wire, so both operators
    // must list them alike.
    argument << image.Width << image.Height << image.RowStride << image.HasAlpha
             << image.BitsPerSample << image.Channels << image.Data;
    argument.endStructure();
    return argument;
}

// Registering the type with qDBusRegisterMetaType takes both operators, so this one is needed even
// though only sending is done here.
const QDBusArgument& operator>>(const QDBusArgument& argument, NotificationImage& image) {
    argument.beginStructure();
    argument >> image.Width >> image.Height >> image.RowStride >> image.HasAlpha >>
        image.BitsPerSample >> image.Channels >> image.Data;
    argument.endStructure();
    return argument;
}

}  // namespace

// The macro has to stand at global scope, and before the type is first put into a QVariant.
Q_DECLARE_METATYPE(NotificationImage)

namespace qm52::notify {

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
const QString ApplicationName = QStringLiteral("QM52");
const QString IconName = QStringLiteral("org.qm52.QM52");  // as installed in hicolor
constexpr int IconSize = 48;
constexpr uchar UrgencyNormal = 1;
constexpr uchar UrgencyCritical = 2;
constexpr int ServerDefaultTimeout = -1;

// The lambda runs once, on the first call, and later calls return the same variant. The type is
// registered first because the bus cannot marshal it otherwise.
QVariant IconData() {
    static const QVariant data = [] {
        qDBusRegisterMetaType<NotificationImage>();
        // This format stores red, green, blue and alpha as one byte each, which is what the
        // struct's defaults of 8 bits, 4 channels and alpha declare. Width, height and stride are
        // read from the image because the pixmap may differ from the size asked for.
        const QImage icon = display::ProgramIcon()
                                .pixmap(IconSize, IconSize)
                                .toImage()
                                .convertToFormat(QImage::Format_RGBA8888);
        NotificationImage image;
        image.Width = icon.width();
        image.Height = icon.height();
        image.RowStride = static_cast<int>(icon.bytesPerLine());
        // This constructor copies the pixels, so they outlive the local image.
        image.Data = QByteArray(reinterpret_cast<const char*>(icon.constBits()),
                                static_cast<qsizetype>(icon.sizeInBytes()));
        return QVariant::fromValue(image);
    }();
    return data;
}

}  // namespace

DBusNotifier::DBusNotifier(QObject* parent) : QObject(parent) {}

DBusNotifier::DBusNotifier(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus) {}

// Keeps one Notify per kind under way. Until its id arrives, a later notice could neither replace
// nor close it, so it waits in Queued: an all-clear posted right after its alarm is sent by
// Answered, which by then knows the id to close.
void DBusNotifier::Post(const Notice& notice) {
    KindState& kind = m_kinds[notice.Kind];
    if (kind.Pending) {
        kind.Queued = notice;  // only the newest of a kind matters
        return;
    }
    Send(notice);
}

// Expects that no post of this kind is pending; Post and Answered both see to that.
void DBusNotifier::Send(const Notice& notice) {
    if (!m_bus) m_bus = QDBusConnection::sessionBus();
    // Leaving before Pending is set matters: no answer would come to clear it, and later notices
    // of this kind would only be queued.
    if (!m_bus->isConnected()) return;
    KindState& kind = m_kinds[notice.Kind];
    if (notice.Action != NoticeAction::Show) {
        if (kind.Id != 0) Close(kind.Id);
        // An id of 0 tells Notify to replace nothing, so a notice that follows comes up as a new
        // one.
        kind.Id = 0;
        if (notice.Action == NoticeAction::Withdraw) return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    // The urgency hint is a byte in the specification; the uchar constants give the variant that
    // type, where an int would not.
    const QVariantMap hints{{QStringLiteral("urgency"),
                             QVariant::fromValue(notice.Urgent ? UrgencyCritical : UrgencyNormal)},
                            {QStringLiteral("desktop-entry"), IconName},
                            {QStringLiteral("image-data"), IconData()}};
    // The arguments follow Notify's signature in order and type: the id goes out unsigned, the
    // timeout as a signed int.
    call << ApplicationName << kind.Id << IconName << QString::fromStdString(notice.Summary)
         << QString::fromStdString(notice.Body) << QStringList() << hints << ServerDefaultTimeout;
    kind.Pending = true;
    auto* watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(call), this);
    // Captured by value, since the notice is only a reference and may be gone when the answer
    // comes.
    const NoticeKind which = notice.Kind;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, which](QDBusPendingCallWatcher* w) { Answered(which, w); });
}

void DBusNotifier::Close(quint32 id) {
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface,
                                                       QStringLiteral("CloseNotification"));
    call << id;
    // Sent on the same connection before any later Notify, so the service sees them in order;
    // its answer (none, or an error for a notice already gone) changes nothing.
    m_bus->asyncCall(call);
}

void DBusNotifier::Answered(NoticeKind which, QDBusPendingCallWatcher* watcher) {
    // Deleted later because the watcher is still emitting the signal that led here.
    watcher->deleteLater();
    KindState& kind = m_kinds[which];
    // Cleared before the queued notice is sent; done afterwards, it would wipe the mark Send sets
    // for the new call.
    kind.Pending = false;
    const QDBusPendingReply<quint32> reply = *watcher;
    // No service (or an error of it): the next notice starts afresh.
    kind.Id = reply.isValid() ? reply.value() : 0;
    if (kind.Queued) {
        // Copied out first: Send takes a reference, and the reset destroys the stored notice.
        const Notice next = *kind.Queued;
        kind.Queued.reset();
        Send(next);
    }
}

}  // namespace qm52::notify
