// Test support: multipart/form-data bodies as browsers send them.
#pragma once

#include <string>
#include <vector>

namespace ombrel::testing {

struct TFormPart {
    std::string Name;
    std::string Body;
    std::string FileName; // a file part when not empty
};

// A multipart/form-data body with the boundary Boundary ("--" and closing line included).
inline std::string MultipartBody(const std::string& Boundary, const std::vector<TFormPart>& Parts) {
    std::string Body;
    for (const auto& p : Parts) {
        Body += "--" + Boundary + "\r\nContent-Disposition: form-data; name=\"" + p.Name + "\"";
        if (!p.FileName.empty())
            Body += "; filename=\"" + p.FileName + "\"\r\nContent-Type: application/octet-stream";
        Body += "\r\n\r\n" + p.Body + "\r\n";
    }
    return Body + "--" + Boundary + "--\r\n";
}

} // namespace ombrel::testing
