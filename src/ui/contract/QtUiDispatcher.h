#pragma once
#include <QObject>

#include "platform/ui_dispatcher.h"

namespace kelvora {

// Runs posted work on the thread this object lives on (the UI thread), in
// the order posted.
class QtUiDispatcher : public QObject, public UiDispatcher {
    Q_OBJECT
public:
    explicit QtUiDispatcher(QObject* parent = nullptr) : QObject(parent) {}
    void Post(std::function<void()> work) override;
};

}  // namespace kelvora
