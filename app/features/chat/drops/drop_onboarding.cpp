/*
 * Decides whether to show the card that invites a member to add a first Drop, and supplies its
 * text in 18 languages. check() runs once per object: it looks for the community's "seen" flag,
 * waits a limited time for the send permission to be known and then turns the card on. confirm()
 * stores the flag and hides the card, while dismiss() only hides it. The text functions read one
 * fixed table and do not depend on that state.
 */
#include "features/chat/drops/drop_onboarding.h"

#include "features/chat/composer/send_permission_loader.h"
#include "platform/preferences_store.h"

#include <QCoro/QCoroTimer>
#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

namespace {

// One language's text. The table fills the members by position and all six are strings, so a
// changed order would compile and show the wrong text in the wrong place. The language member is
// the language's name in its own script, as the drawer lists it.
struct Copy
{
    QString code;
    QString language;
    QString title;
    QString body;
    QString button;
    QString change;
};

// The copy in the table's order, English first.
const QList<Copy>& copies()
{
    // Built on the first call and kept for the life of the program, so the reference returned
    // stays valid. English must remain the first row, because copyFor() falls back to whichever
    // row is first.
    static const QList<Copy>
        table{
            {u"en"_s, u"English"_s, u"Add your first Drop"_s,
             u"Tap the tilted + button shown above to add a Drop to your community. Lock and drop something precious, useful, or valuable from your inventory. Great Drops can help you earn Vez Izozu, grow your community, and unlock more earning potential."_s,
             u"Get started"_s, u"Change language"_s},
            {u"hi"_s, u"हिन्दी"_s, u"अपना पहला ड्रॉप जोड़ें"_s,
             u"ऊपर दिख रहे तिरछे + बटन पर टैप करके अपनी कम्युनिटी में ड्रॉप जोड़ें। अपनी इन्वेंटरी से कोई कीमती, उपयोगी या मूल्यवान चीज़ लॉक करके ड्रॉप करें। अच्छे ड्रॉप्स आपका Vez Izozu बढ़ाने, कम्युनिटी ग्रो करने और कमाई की संभावना खोलने में मदद कर सकते हैं।"_s,
             u"शुरू करें"_s, u"भाषा बदलें"_s},
            {u"ur"_s, u"اردو"_s, u"اپنا پہلا ڈراپ شامل کریں"_s,
             u"اوپر دکھائے گئے ترچھے + بٹن پر ٹیپ کر کے اپنی کمیونٹی میں ڈراپ شامل کریں۔ اپنی انوینٹری سے کوئی قیمتی، مفید یا اہم چیز لاک کر کے ڈراپ کریں۔ اچھے ڈراپس آپ کا Vez Izozu بڑھانے، کمیونٹی کو بڑھانے اور کمائی کے مواقع کھولنے میں مدد کر سکتے ہیں۔"_s,
             u"شروع کریں"_s, u"زبان تبدیل کریں"_s},
            {u"es"_s, u"Español"_s, u"Añade tu primer Drop"_s,
             u"Toca el botón + inclinado de arriba para añadir un Drop a tu comunidad. Bloquea y comparte algo valioso, útil o especial de tu inventario. Los buenos Drops pueden ayudarte a ganar Vez Izozu, hacer crecer tu comunidad y abrir más oportunidades de ingresos."_s,
             u"Comenzar"_s, u"Cambiar idioma"_s},
            {u"fr"_s, u"Français"_s, u"Ajoute ton premier Drop"_s,
             u"Appuie sur le bouton + incliné ci-dessus pour ajouter un Drop à ta communauté. Verrouille et dépose quelque chose de précieux, utile ou important depuis ton inventaire. Les bons Drops peuvent t’aider à gagner du Vez Izozu, développer ta communauté et débloquer plus de possibilités de revenus."_s,
             u"Commencer"_s, u"Changer de langue"_s},
            {u"de"_s, u"Deutsch"_s, u"Füge deinen ersten Drop hinzu"_s,
             u"Tippe oben auf den geneigten + Button, um deiner Community einen Drop hinzuzufügen. Sperre und droppe etwas Wertvolles, Nützliches oder Besonderes aus deinem Inventar. Gute Drops können dir helfen, Vez Izozu zu verdienen, deine Community wachsen zu lassen und mehr Verdienstmöglichkeiten freizuschalten."_s,
             u"Loslegen"_s, u"Sprache ändern"_s},
            {u"pt"_s, u"Português"_s, u"Adicione seu primeiro Drop"_s,
             u"Toque no botão + inclinado acima para adicionar um Drop à sua comunidade. Bloqueie e solte algo precioso, útil ou valioso do seu inventário. Bons Drops podem ajudar você a ganhar Vez Izozu, crescer sua comunidade e liberar mais oportunidades de ganho."_s,
             u"Começar"_s, u"Alterar idioma"_s},
            {u"ar"_s, u"العربية"_s, u"أضف أول Drop لك"_s,
             u"اضغط على زر + المائل في الأعلى لإضافة Drop إلى مجتمعك. اقفل وأسقط شيئًا ثمينًا أو مفيدًا أو ذا قيمة من مخزونك. يمكن أن تساعدك الـ Drops الجيدة على كسب Vez Izozu وتنمية مجتمعك وفتح فرص ربح أكبر."_s,
             u"ابدأ"_s, u"تغيير اللغة"_s},
            {u"bn"_s, u"বাংলা"_s, u"আপনার প্রথম Drop যোগ করুন"_s,
             u"উপরে দেখানো হেলানো + বোতামে ট্যাপ করে আপনার কমিউনিটিতে একটি Drop যোগ করুন। আপনার ইনভেন্টরি থেকে মূল্যবান, দরকারি বা বিশেষ কিছু লক করে ড্রপ করুন। ভালো Drops আপনার Vez Izozu বাড়াতে, কমিউনিটি বড় করতে এবং আয়ের সুযোগ খুলতে সাহায্য করতে পারে।"_s,
             u"শুরু করুন"_s, u"ভাষা বদলান"_s},
            {u"ta"_s, u"தமிழ்"_s, u"உங்கள் முதல் Drop-ஐ சேர்க்கவும்"_s,
             u"மேலே காணும் சாய்ந்த + பொத்தானைத் தொட்டு உங்கள் சமூகத்தில் Drop சேர்க்கவும். உங்கள் inventory-யிலிருந்து மதிப்புள்ள, பயனுள்ள அல்லது சிறப்பு பொருளை lock செய்து drop செய்யுங்கள். நல்ல Drops உங்கள் Vez Izozu-ஐ உயர்த்த, சமூகத்தை வளர்க்க, வருமான வாய்ப்புகளைத் திறக்க உதவும்."_s,
             u"தொடங்குங்கள்"_s, u"மொழியை மாற்றவும்"_s},
            {u"te"_s, u"తెలుగు"_s, u"మీ మొదటి Drop జోడించండి"_s,
             u"పై కనిపించే ఒరిగిన + బటన్ను ట్యాప్ చేసి మీ కమ్యూనిటీలో Drop జోడించండి. మీ inventory నుంచి విలువైన, ఉపయోగకరమైన లేదా ప్రత్యేకమైనదాన్ని lock చేసి drop చేయండి. మంచి Drops మీ Vez Izozu పెంచడానికి, కమ్యూనిటీని పెంచడానికి, మరిన్ని earning అవకాశాలు తెరవడానికి సహాయపడతాయి."_s,
             u"ప్రారంభించండి"_s, u"భాష మార్చండి"_s},
            {u"mr"_s, u"मराठी"_s, u"तुमचा पहिला Drop जोडा"_s,
             u"वर दिसणाऱ्या तिरक्या + बटणावर टॅप करून तुमच्या कम्युनिटीमध्ये Drop जोडा. तुमच्या inventory मधून मौल्यवान, उपयुक्त किंवा खास काहीतरी lock करून drop करा. चांगले Drops तुमचा Vez Izozu वाढवू शकतात, कम्युनिटी वाढवू शकतात आणि earning च्या संधी उघडू शकतात."_s,
             u"सुरू करा"_s, u"भाषा बदला"_s},
            {u"id"_s, u"Bahasa Indonesia"_s, u"Tambahkan Drop pertamamu"_s,
             u"Ketuk tombol + miring di atas untuk menambahkan Drop ke komunitasmu. Kunci dan drop sesuatu yang berharga, berguna, atau penting dari inventarismu. Drop yang bagus bisa membantumu mendapatkan Vez Izozu, mengembangkan komunitas, dan membuka peluang penghasilan."_s,
             u"Mulai"_s, u"Ganti bahasa"_s},
            {u"tr"_s, u"Türkçe"_s, u"İlk Drop’unu ekle"_s, u"Topluluğuna bir Drop eklemek için yukarıdaki eğik + düğmesine dokun. Envanterinden değerli, faydalı veya özel bir şeyi kilitleyip drop et. İyi Drop’lar Vez Izozu kazanmanı, topluluğunu büyütmeni ve daha fazla kazanç fırsatı açmanı sağlayabilir."_s,
             u"Başla"_s, u"Dili değiştir"_s},
            {u"ru"_s, u"Русский"_s, u"Добавьте первый Drop"_s,
             u"Нажмите на наклонную кнопку + выше, чтобы добавить Drop в своё сообщество. Заблокируйте и отправьте что-то ценное, полезное или важное из своего инвентаря. Хорошие Drops помогают получать Vez Izozu, развивать сообщество и открывать больше возможностей для заработка."_s,
             u"Начать"_s, u"Изменить язык"_s},
            {u"zh"_s, u"中文"_s, u"添加你的第一个 Drop"_s,
             u"点击上方倾斜的 + 按钮，为你的社区添加一个 Drop。 从你的库存中锁定并投放珍贵、实用或有价值的内容。 优质 Drops 可以帮助你获得 Vez Izozu、发展社区，并解锁更多收益机会。"_s,
             u"开始"_s, u"更改语言"_s},
            {u"ja"_s, u"日本語"_s, u"最初の Drop を追加"_s,
             u"上に表示されている傾いた + ボタンをタップして、コミュニティに Drop を追加しましょう。 インベントリから大切で役立つ、価値のあるものをロックしてドロップできます。 良い Drops は Vez Izozu の獲得、コミュニティの成長、収益機会の拡大に役立ちます。"_s,
             u"始める"_s, u"言語を変更"_s},
            {u"ko"_s, u"한국어"_s, u"첫 Drop 추가하기"_s,
             u"위에 보이는 기울어진 + 버튼을 눌러 커뮤니티에 Drop을 추가하세요. 인벤토리에서 소중하거나 유용하거나 가치 있는 것을 잠그고 드롭할 수 있습니다. 좋은 Drops는 Vez Izozu를 얻고 커뮤니티를 성장시키며 더 많은 수익 기회를 여는 데 도움이 됩니다."_s,
             u"시작하기"_s, u"언어 변경"_s},
        };
    return table;
}

// Leaves out the code, so after a fallback the caller can tell which text it got only by the
// language name.
QVariantMap mapOf(const Copy& copy)
{
    return {{u"language"_s, copy.language},
            {u"title"_s, copy.title},
            {u"body"_s, copy.body},
            {u"button"_s, copy.button},
            {u"change"_s, copy.change}};
}

} // namespace

// Starts nothing: the card stays hidden until check() is called. Without preferences or a
// permission loader, check() ends without showing it.
DropOnboarding::DropOnboarding(QString communityId, PreferencesStore* preferences,
                               SendPermissionLoader* permission, QObject* parent)
    : QObject(parent), m_communityId(std::move(communityId)), m_preferences(preferences),
      m_permission(permission)
{
}

// The flag is kept per community, so "c1" gives "community_drop_onboarding_seen_c1". Changing the
// prefix would orphan the stored flags and bring the card back for people who had confirmed it.
QString DropOnboarding::flagKey(const QString& communityId)
{
    return u"community_drop_onboarding_seen_"_s + communityId;
}

QStringList DropOnboarding::languageCodes()
{
    QStringList out;
    for (const Copy& copy : copies())
        out.append(copy.code);
    return out;
}

// Matches the code exactly, with no regard for regions or case: "pt" finds Portuguese, while
// "pt-BR", "PT" and an empty code all give the English text.
QVariantMap DropOnboarding::copyFor(const QString& code)
{
    for (const Copy& copy : copies()) {
        if (copy.code == code)
            return mapOf(copy);
    }
    return mapOf(copies().first());
}

// Lists the languages by their own names, whereas languageCodes() keeps the order of the table.
QVariantList DropOnboarding::drawerLanguages()
{
    // Sorting works on a separate list, which leaves the shared table and its leading English row
    // alone. Latin names come first, so "Deutsch" precedes "English" and "English" precedes
    // "Español", followed by the other scripts, from Cyrillic to Korean.
    QList<Copy> sorted = copies();
    // QString compares UTF-16 code units: the plain character-code order for these names.
    std::sort(sorted.begin(), sorted.end(),
              [](const Copy& a, const Copy& b) { return a.language < b.language; });
    QVariantList out;
    for (const Copy& copy : sorted)
        out.append(QVariantMap{{u"code"_s, copy.code}, {u"language"_s, copy.language}});
    return out;
}

// Names the two languages of the table that are written from right to left. Another such language
// added to the table has to be added here too.
bool DropOnboarding::isRightToLeft(const QString& code)
{
    return code == u"ar" || code == u"ur";
}

// All three must hold. While the permission is not yet checked the answer is no, whatever the
// other two say, so a wait that runs out shows nothing.
bool DropOnboarding::shouldShow(bool permissionChecked, bool hasLeft, bool canSendDrops)
{
    return permissionChecked && !hasLeft && canSendDrops;
}

void DropOnboarding::setLanguage(const QString& code)
{
    // Returning on an unchanged code spares listeners a needless update. Other codes are taken as
    // they are, even unknown ones, for which copyFor() gives English.
    if (code == m_language)
        return;
    m_language = code;
    Q_EMIT languageChanged();
}

// Runs without a pause when the permission is already known, so showingChanged() can go out before
// the call returns. Otherwise it continues from the event loop after each sleep.
QCoro::Task<void> DropOnboarding::check()
{
    if (m_checked || m_closed)
        co_return;
    // Set before the first wait, so that a second call during the polling returns at once and
    // cannot start another loop. It stays set however this run ends, which means one attempt per
    // object.
    m_checked = true;
    if (!m_preferences || m_preferences->boolValue(flagKey(m_communityId)))
        co_return;
    // The object can be destroyed during a sleep. This guard lives in the coroutine and not in the
    // object, so it can still be asked afterwards.
    QPointer<DropOnboarding> self(this);
    for (int i = 0; i < PermissionPolls; ++i) {
        // The guard must come first in the condition: once the object is gone, reading m_closed or
        // m_permission would touch freed memory.
        if (!self || m_closed || !m_permission)
            co_return;
        if (m_permission->checked())
            break;
        // The wait lasts at most PermissionPolls times PermissionPollMs, since each round without
        // an answer sleeps once.
        co_await QCoro::sleepFor(std::chrono::milliseconds(PermissionPollMs));
    }
    // Needed again because the loop can end right after a sleep, without passing the test at its
    // top.
    if (!self || m_closed || !m_permission)
        co_return;
    // Asks checked() afresh, so an answer that arrived during the last sleep still counts. If
    // there is none, the card stays hidden and no flag is stored, which leaves a later object free
    // to try again.
    if (!shouldShow(m_permission->checked(), m_permission->hasLeftCommunity(),
                    m_permission->canSendDrops()))
        co_return;
    m_showing = true;
    Q_EMIT showingChanged();
}

// Does nothing unless the card is showing, so a stray call cannot mark a community as seen when
// the card never appeared.
void DropOnboarding::confirm()
{
    if (!m_showing)
        return;
    if (m_preferences) {
        m_preferences->setValue(flagKey(m_communityId), true);
        // Asks for the flag to be written out now, so that it does not depend on a later, orderly
        // exit.
        m_preferences->sync();
    }
    // Changed before the signal, so a listener that reads the state already finds the card hidden.
    m_showing = false;
    Q_EMIT showingChanged();
}

// Leaves the flag unset: this object will not show the card again, because check() has already
// run, but a new one for the same community may.
void DropOnboarding::dismiss()
{
    if (!m_showing)
        return;
    m_showing = false;
    Q_EMIT showingChanged();
}

} // namespace korvantis::chat
