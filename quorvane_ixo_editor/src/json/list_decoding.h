#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace ixo::json {

// The text last read through it, handed out again while the same bytes come:
// the records of one list mostly repeat their corporation and project, and
// share one copy of it.
class RepeatedText {
public:
    QString textOf(std::string_view utf8);

private:
    std::string _utf8;
    QString _text;
};

// What the records of one list share while it is read.
struct ListDecoding {
    RepeatedText corporations;
    RepeatedText projects;
};

}  // namespace ixo::json
