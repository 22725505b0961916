// macOS: a second copy finds the first among the running applications of the
// same bundle identifier and posts the show notification through the
// distributed notification centre; the first copy observes it. Without a
// bundle identifier both the lookup and the notification use the one
// fallback identifier, so the two always agree.
#include "window/single_instance.h"

#include <QPointer>

#import <AppKit/AppKit.h>

namespace hvt {

struct SingleInstance::Native {
    id observer = nil;
};

SingleInstance::SingleInstance(QString name, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_native(std::make_unique<Native>())
{
}

SingleInstance::~SingleInstance()
{
    if (m_native->observer)
        [[NSDistributedNotificationCenter defaultCenter] removeObserver:m_native->observer];
}

QString SingleInstance::socketPath() const { return {}; }

SingleInstance::Claim SingleInstance::claim()
{
    NSString *bundle = [[NSBundle mainBundle] bundleIdentifier];
    const QString identifier = bundle.length > 0 ? QString::fromNSString(bundle) : SingleInstance::identifier();
    NSString *notification = (identifier + QStringLiteral(".show")).toNSString();
    const pid_t own = [[NSProcessInfo processInfo] processIdentifier];
    for (NSRunningApplication *app in [NSRunningApplication runningApplicationsWithBundleIdentifier:identifier.toNSString()]) {
        if (app.processIdentifier != own) {
            [[NSDistributedNotificationCenter defaultCenter] postNotificationName:notification
                                                                           object:nil
                                                                         userInfo:nil
                                                               deliverImmediately:YES];
            return Claim::otherNotified;
        }
    }
    QPointer<SingleInstance> self(this);
    m_native->observer = [[NSDistributedNotificationCenter defaultCenter]
        addObserverForName:notification
                    object:nil
                     queue:[NSOperationQueue mainQueue]
                usingBlock:^(NSNotification *) {
                  if (self)
                      Q_EMIT self->showRequested();
                }];
    return Claim::first;
}

} // namespace hvt
