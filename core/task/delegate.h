#pragma once

// A heap callback taking an argument record of type A and an opaque pointer. Whoever a delegate is
// handed to owns it and ends it with release(), which never touches the bound object.
template <typename A>
class cDelegate {
public:
    virtual void release() = 0;
    virtual void invoke(A* args, void* param) = 0;

protected:
    virtual ~cDelegate() = default;
};

// Binds a member function of T to the argument record A. Created with new, one per use; the object is
// not owned and must outlive every call.
template <typename T, typename A>
class cMemberDelegate final : public cDelegate<A> {
public:
    using tMethod = void (T::*)(A* args, void* param);

    cMemberDelegate(T* target, tMethod function) : method(function), object(target) {}

    void release() override { delete this; }
    void invoke(A* args, void* param) override { (object->*method)(args, param); }

    tMethod method;
    T* object;
};
