/*
 * Queues posted work on this object's thread's event loop, run in posting order.
 */
#include "ui/contract/QtUiDispatcher.h"

#include <QMetaObject>

namespace kelvora {

void QtUiDispatcher::Post(std::function<void()> work) {
    QMetaObject::invokeMethod(
        this, [work = std::move(work)] { work(); }, Qt::QueuedConnection);
}

}  // namespace kelvora
