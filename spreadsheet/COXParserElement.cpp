/*
 * Implements the tree's element and attribute operations. Children and attributes are appended to
 * owned lists with their parent set, read back by index with range checks, and searched by name or
 * by a backslash-separated path. An attribute keeps a string or an integer, with the kind in the
 * shared word field.
 */
#include "spreadsheet/COXParserElement.h"

#include <cstdio>

COXParserElement* COXParserObject::GetParentElement() const
{
    // A null parent and a parent of any other type both give null.
    if (m_parent == nullptr || m_parent->GetType() != OX_ELEMENT)
        return nullptr;
    return static_cast<COXParserElement*>(m_parent);
}

const char* COXAttribute::GetText()
{
    // The integer is printed into m_string on every call, so 42 comes back as "42" from the stored
    // string. An attribute of kind kNone takes the string path.
    if (m_word == kInteger) {
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, "%d", m_integer);
        m_string.SetString(buffer);
        return m_string.GetString();
    }
    if (m_string.IsEmpty())
        m_string.SetString("Sheet 1");
    return m_string.GetString();
}

void COXAttribute::SetText(const char* text)
{
    // Switching to string leaves the old integer in m_integer, but GetInteger then returns 0
    // because the kind is no longer kInteger.
    m_word = kString;
    m_string.SetString(text);
}

void COXAttribute::SetText(std::string_view text)
{
    m_word = kString;
    m_string.SetString(text);
}

void COXAttribute::SetInteger(int value)
{
    m_word = kInteger;
    m_integer = value;
}

COXParserElement* COXParserElement::AddElement(const char* name)
{
    auto element = std::make_unique<COXParserElement>(name);
    return static_cast<COXParserElement*>(AddChild(std::move(element)));
}

COXParserObject* COXParserElement::AddChild(std::unique_ptr<COXParserObject> object)
{
    if (!object)
        return nullptr;
    // The parent is set before the move, while `object` still owns the pointer.
    object->SetParent(this);
    m_children.push_back(std::move(object));
    return m_children.back();
}

COXAttribute* COXParserElement::SetAttribute(const char* name, const char* text)
{
    auto attribute = std::make_unique<COXAttribute>();
    attribute->SetName(name);
    attribute->SetText(text);
    return AddAttribute(std::move(attribute));
}

COXAttribute* COXParserElement::AddAttribute(std::unique_ptr<COXAttribute> attribute)
{
    if (!attribute)
        return nullptr;
    attribute->SetParent(this);
    m_attributes.push_back(std::move(attribute));
    return m_attributes.back();
}

COXParserObject* COXParserElement::GetChild(int index) const
{
    // Negative indexes and indexes past the end give null rather than touching the list.
    if (index < 0 || index >= CountChildren())
        return nullptr;
    return m_children[static_cast<size_t>(index)];
}

COXAttribute* COXParserElement::GetAttribute(int index) const
{
    if (index < 0 || index >= CountAttributes())
        return nullptr;
    return m_attributes[static_cast<size_t>(index)];
}

COXAttribute* COXParserElement::FindAttributeByName(const char* name, int caseSensitive) const
{
    if (name == nullptr)
        return nullptr;
    // The first attribute with the name wins, so a later duplicate added by SetAttribute is never
    // found here.
    for (size_t i = 0; i < m_attributes.size(); ++i)
        if (m_attributes[i]->NameEquals(name, caseSensitive))
            return m_attributes[i];
    return nullptr;
}

COXParserElement* COXParserElement::FindElementByPath(const char* path, int caseSensitive) const
{
    COXQuickString whole(path);
    COXQuickString component = whole.GetField(0, '\\');
    if (component.IsEmpty())
        return nullptr;
    const COXParserElement* current = this;
    COXParserElement* result = nullptr;
    for (int n = 0; !component.IsEmpty(); component = whole.GetField(++n, '\\')) {
        // The result is reset for each component, so the element returned is the one the last
        // component matched. For "Row\Cell", Row is sought among this element's children, then
        // Cell among Row's.
        result = nullptr;
        for (size_t i = 0; i < current->m_children.size(); ++i) {
            COXParserObject* child = current->m_children[i];
            if (child->GetType() == OX_ELEMENT && child->NameEquals(component.GetString(), caseSensitive)) {
                result = static_cast<COXParserElement*>(child);
                current = result;
                break;
            }
        }
    }
    return result;
}

void COXParserElement::Clear()
{
    m_children.clear();
    m_attributes.clear();
}
