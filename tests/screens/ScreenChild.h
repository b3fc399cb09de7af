#pragma once
// The screens keep their controls to themselves: tests and benchmarks find
// them by the object name the screen gives them, its member's name. A name
// that is missing stops the program at once, with the name, rather than
// let a null pointer crash it somewhere later.
#include <QObject>
#include <cstdio>
#include <cstdlib>

template <class T>
T* Child(const QObject* poParent, const char* sName)
{
    T* poChild = poParent->findChild<T*>(QString::fromLatin1(sName));
    if (poChild == nullptr) {
        std::fprintf(stderr, "%s has no %s named %s\n", poParent->metaObject()->className(),
                     T::staticMetaObject.className(), sName);
        std::abort();
    }
    return poChild;
}
