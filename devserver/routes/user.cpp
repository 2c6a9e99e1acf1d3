// The sign-in check: GET /user?userEmail=<e-mail> gives the staff record, or
// no record for an e-mail the clinic does not know.

#include "devserver.h"

DEVSERVER_ROUTES(user)
{
    const auto staff = std::make_shared<devserver::Json>(ctx.loadData("staff.json"));
    server.Get("/user", [staff](const httplib::Request &req, httplib::Response &res) {
        const auto email = req.get_param_value("userEmail");
        for (const auto &member : *staff) {
            if (member.value("staffeMail", "") == email) {
                devserver::sendJson(res, 200, devserver::envelope({{"staff", member}}));
                return;
            }
        }
        devserver::sendJson(res, 200, devserver::envelope({{"staff", nullptr}}));
    });
}
