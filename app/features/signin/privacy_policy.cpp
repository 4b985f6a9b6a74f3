#include "privacy_policy.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString Company = u"Korvantis"_s;
const QString PrivacyAddress = u"privacy@korvantis.app"_s;
const QString SupportAddress = u"support@korvantis.app"_s;

QList<PrivacyPolicy::Section> buildSections()
{
    return {
        {u"1. Information We Collect"_s,
         u"We collect information to provide and improve the App. This includes information you "
         "provide directly and information collected automatically.\n\n"
         "A. Information You Provide\n"
         "• Your name, username, profile information and profile photo\n"
         "• Your email address and authentication information\n"
         "• Communities you create or join\n"
         "• Messages, posts, comments, reactions and other content you submit\n"
         "• Content you upload or share in communities, including text, images, videos, links, "
         "files and other media\n"
         "• Creator and community material, such as Drops, promotional content, redeem codes, "
         "templates and links\n"
         "• Information you give us when you contact support\n\n"
         "B. Information Collected Automatically\n"
         "• Device information, such as model, operating system, app version and language\n"
         "• Logs, crash reports, diagnostics and performance data\n"
         "• IP address and approximate location\n"
         "• How you interact with the App, such as communities visited, features used, Drops "
         "viewed or unlocked and advertisements completed\n"
         "• Advertising and measurement identifiers, where the law and your device settings "
         "permit"_s},
        {u"2. How We Use Information"_s,
         u"We use collected information to operate and improve the App, authenticate accounts, "
         "deliver content, support creators, and maintain security and integrity.\n\n"
         "• To create and manage accounts\n"
         "• To authenticate users and secure accounts\n"
         "• To let you create, join and take part in communities\n"
         "• To deliver messages, posts, Drops, notifications and other community features\n"
         "• To operate, maintain, improve and personalize the App\n"
         "• To provide creator and community management features\n"
         "• To track Drop unlocks and other actions for our reward and monetization systems\n"
         "• To support creator revenue-sharing and other monetization arrangements\n"
         "• To display, measure and improve advertisements\n"
         "• To detect fraud, abuse, spam, invalid activity and manipulation\n"
         "• To protect the security and integrity of users, communities and systems\n"
         "• To diagnose crashes and technical problems\n"
         "• To answer support requests and meet legal obligations"_s},
        {u"3. Communities, Messages, and User Content"_s,
         u"Content you share in communities may be visible to members, administrators, "
         "moderators, other users you share with, and service providers necessary to operate the "
         "feature. Avoid sharing highly sensitive personal information in community posts or "
         "chats."_s},
        {u"4. Creator Drops and Rewarded Advertisements"_s,
         u"Creators may publish exclusive content as \"Drops\". Some Drops may require completing "
         "a rewarded advertisement or other qualifying action. We collect interaction data to "
         "operate and secure the monetization system."_s},
        {u"5. Advertising and Third-Party Services"_s,
         u"We work with trusted third-party providers for advertising, analytics, hosting, "
         "authentication, crash reporting, and security. These providers process information "
         "under their own policies and applicable law."_s},
        {u"6. How We Share Information"_s,
         u"A. With Service Providers\n"
         "Vendors that provide hosting, analytics, advertising, security and customer support may "
         "process information on our behalf.\n\n"
         "B. With Community Administrators and Creators\n"
         "Certain information may be visible to community creators, administrators, moderators or "
         "authorized managers when needed to run their communities.\n\n"
         "C. For Legal and Safety Reasons\n"
         "We may disclose information to comply with the law, protect rights, investigate fraud "
         "or enforce our Terms of Service."_s},
        {u"7. Data Security"_s,
         u"We apply reasonable technical and organizational safeguards to protect information. "
         "No system can be guaranteed completely secure — please maintain account credential "
         "security and report compromises promptly."_s},
        {u"8. Data Retention"_s,
         u"We retain information as reasonably necessary to provide services, comply with legal "
         "obligations, enforce agreements, and protect our platform. Some data may remain in "
         "backups for a limited period after deletion."_s},
        {u"9. Account and Data Deletion"_s,
         u"You may request deletion of your account and personal information subject to "
         "applicable law. Certain information may be retained where necessary to comply with "
         "legal obligations or protect our services.\n\n"
         "To request deletion, contact: "_s +
             PrivacyAddress + u" or "_s + SupportAddress},
        {u"10. Children's Privacy"_s,
         u"Korvantis Communities is not intended for children where prohibited by law. We do not "
         "knowingly collect personal information from children in violation of applicable "
         "laws."_s},
        {u"11. International Data Processing"_s,
         u"Your information may be processed and stored internationally. Where required, we use "
         "appropriate safeguards for transfers of personal information across borders."_s},
        {u"12. Your Privacy Rights"_s,
         u"Depending on your jurisdiction, you may have rights such as access, correction, "
         "deletion, restriction, objection, portability, and withdrawing consent. Contact us to "
         "exercise rights; identity verification may be required."_s},
        {u"13. Third-Party Links and Content"_s,
         u"Communities may contain third-party links, ads, or content. We are not responsible for "
         "third-party privacy practices — review those services' policies before sharing "
         "personal information."_s},
        {u"14. Changes to This Privacy Policy"_s,
         u"We may update this Privacy Policy occasionally. When material changes occur, we may "
         "provide notice through the App, website, or other appropriate means. Continued use "
         "after changes constitutes acknowledgement."_s},
        {u"15. Contact Us"_s,
         u"If you have questions or requests regarding this Privacy Policy or your personal "
         "information, contact us at:\n\n"_s +
             Company + u"\n"_s + PrivacyAddress + u"\n"_s + SupportAddress + u"\n\n© 2026 "_s +
             Company + u". All rights reserved."_s},
    };
}

} // namespace

QString PrivacyPolicy::title()
{
    return u"Privacy Policy"_s;
}

QString PrivacyPolicy::lastUpdated()
{
    return u"Last Updated: July 17, 2026"_s;
}

const QList<PrivacyPolicy::Section>& PrivacyPolicy::sectionList()
{
    static const QList<Section> sections = buildSections();
    return sections;
}

QVariantList PrivacyPolicy::sections() const
{
    QVariantList list;
    for (const Section& section : sectionList())
        list.append(QVariantMap{{u"title"_s, section.title}, {u"body"_s, section.body}});
    return list;
}

} // namespace korvantis
