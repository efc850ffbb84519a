#pragma once
// Which store a pane's content was read from. The program puts another file in place of its
// store now and then (a cloud restore it keeps running after, a backup restored, a damaged store
// set aside for a new one); each time the generation goes up. A pane that writes back what it
// shows on its own keeps the generation it read under, and writes only while that is still the
// current one: what was read from one store never lands in the store that replaced it.
// The program's thread only.
namespace store {

class StoreGeneration {
public:
    // The generation of the store at the path now.
    static StoreGeneration Current();
    // The file at the store's path is another store from now on.
    static void Advance();

    // Whether this is still the store at the path.
    bool IsCurrent() const;

private:
    explicit StoreGeneration(unsigned long value) : m_value(value) {}

    unsigned long m_value;
};

} // namespace store
