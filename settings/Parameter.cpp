#include "settings/Parameter.h"

#include <typeinfo>

std::shared_ptr<ObjectVar> Parameter::_loaded_section(const std::shared_ptr<ObjectVar>& tree) const {
    if (!tree) throw std::bad_cast();
    auto s = std::dynamic_pointer_cast<ObjectVar>(tree->Find(section));
    if (!s) throw std::bad_cast();
    return s;
}

std::shared_ptr<ObjectVar> Parameter::_saved_section(const std::shared_ptr<ObjectVar>& tree) const {
    auto s = std::dynamic_pointer_cast<ObjectVar>(tree->Find(section));
    if (!s) {
        s = std::make_shared<ObjectVar>();
        tree->SetObject(section, s);
    }
    return s;
}
