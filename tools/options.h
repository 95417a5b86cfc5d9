// The command lines of the headless tools and the benchmarks: options "--name VALUE" and
// "--name", each bound to the variable it sets. Header-only, so any executable can use it.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

class OptionList {
public:
    OptionList& Number(const char* name, int& value)
    {
        return Add(name, true, [&value](const char* text) { value = std::atoi(text); });
    }
    template <typename Value>
    OptionList& Text(const char* name, Value& value)
    {
        return Add(name, true, [&value](const char* text) { value = text; });
    }
    OptionList& Flag(const char* name, bool& value)
    {
        return Add(name, false, [&value](const char*) { value = true; });
    }

    // False for an option not in the list or one without its value; the variables of the
    // options before it are set.
    bool Parse(int argc, char** argv) const
    {
        for (int i = 1; i < argc; ++i) {
            const Option* option = Find(argv[i]);
            if (option == nullptr || (option->hasValue && i + 1 >= argc))
                return false;
            option->set(option->hasValue ? argv[++i] : nullptr);
        }
        return true;
    }

private:
    struct Option {
        std::string name;
        bool hasValue;
        std::function<void(const char*)> set;
    };

    OptionList& Add(const char* name, bool hasValue, std::function<void(const char*)> set)
    {
        options_.push_back({name, hasValue, std::move(set)});
        return *this;
    }
    const Option* Find(const std::string& name) const
    {
        for (const Option& option : options_)
            if (option.name == name)
                return &option;
        return nullptr;
    }

    std::vector<Option> options_;
};
