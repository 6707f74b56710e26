#ifndef TOOLKIT_TEST_OBJECTS_H
#define TOOLKIT_TEST_OBJECTS_H

#include "qobject.h"

// Counts the calls of its slots, as a screen's accept() and reject() would be called.
class SlotCounter : public QObject
{
    Q_OBJECT
public:
    int accepted { 0 };
    int rejected { 0 };

public slots:
    void accept() { ++accepted; }
    void reject() { ++rejected; }
};

#endif
