#pragma once
// The tree that the XML parser builds and the printer prints: elements with their
// attributes and children (text, CDATA sections, comments, declarations, processing
// instructions).
#include "spreadsheet/COXOwnedList.h"
#include "spreadsheet/COXQuickString.h"

#include "platform/base/NodePool.h"

#include <memory>
#include <string>
#include <vector>

class COXParserElement;

// Object type numbers.
enum : int {
    OX_ATTRIBUTE = 0,
    OX_CDATA = 1,
    OX_COMMENT = 2,
    OX_ELEMENT = 3,
    OX_MARKUP = 4,
    OX_TEXT = 5,
    OX_PROCESSING_INSTRUCTION = 6,
    OX_RAW_TEXT = 7,
};

class COXParserObject {
public:
    // A parsed text becomes millions of these; they come from the node pool rather than one
    // heap block each, and a tree let go gives its chunks back whole.
    NODE_POOL_ALLOCATED(COXParserObject)

    COXParserObject() = default;
    explicit COXParserObject(int type) : m_type(type) {}
    virtual ~COXParserObject() = default;
    COXParserObject(const COXParserObject&) = delete;
    COXParserObject& operator=(const COXParserObject&) = delete;

    void SetName(const char* name) { m_name.SetString(name); }
    bool NameEquals(const char* name, int caseSensitive) const { return m_name.Compare(name, caseSensitive) == 1; }
    const char* GetName() const { return m_name.GetString(); }
    COXQuickString& Name() { return m_name; }
    int GetType() const { return m_type; }
    void SetType(int type) { m_type = type; }
    COXParserObject* GetParent() const { return m_parent; }
    void SetParent(COXParserObject* parent) { m_parent = parent; }
    // The parent when it is an element, else null.
    COXParserElement* GetParentElement() const;

protected:
    COXQuickString m_name;  // for text-like objects, the text itself
    COXParserObject* m_parent = nullptr;
    int m_type = -1;
    int m_word = 0;  // attributes keep their value kind here
};

class COXAttribute : public COXParserObject {
public:
    enum Kind { kNone = -1, kString = 0, kInteger = 1 };
    COXAttribute() : COXParserObject(OX_ATTRIBUTE) { m_word = kNone; }

    int GetKind() const { return m_word; }
    // The value as text: an integer printed with "%d"; an empty string value is first
    // replaced by "Sheet 1" (stored).
    const char* GetText();
    void SetText(const char* text);
    void SetText(std::string_view text);
    void SetInteger(int value);
    int GetInteger() const { return m_word == kInteger ? m_integer : 0; }

private:
    COXQuickString m_string;  // an integer's printed form once asked for
    int m_integer = 0;
};

class COXParserElement : public COXParserObject {
public:
    COXParserElement() : COXParserObject(OX_ELEMENT) {}
    explicit COXParserElement(const char* name) : COXParserObject(OX_ELEMENT) { SetName(name); }

    COXParserElement* AddElement(const char* name);
    // Takes the object over, sets its parent and appends it; null is ignored.
    COXParserObject* AddChild(std::unique_ptr<COXParserObject> object);
    // Appends a new string attribute (an existing one of that name is not replaced).
    COXAttribute* SetAttribute(const char* name, const char* text);
    COXAttribute* AddAttribute(std::unique_ptr<COXAttribute> attribute);

    int CountChildren() const { return static_cast<int>(m_children.size()); }
    COXParserObject* GetChild(int index) const;
    int CountAttributes() const { return static_cast<int>(m_attributes.size()); }
    COXAttribute* GetAttribute(int index) const;
    COXAttribute* FindAttributeByName(const char* name, int caseSensitive) const;
    // Path components separated by '\'; each is looked up among the children of the
    // element reached so far.
    COXParserElement* FindElementByPath(const char* path, int caseSensitive) const;
    // Deletes every child and attribute.
    void Clear();

private:
    COXOwnedList<COXParserObject> m_children;
    COXOwnedList<COXAttribute> m_attributes;
};
