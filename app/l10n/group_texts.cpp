#include "l10n/group_texts.h"

namespace hvt {

const FeatureTable &groupTexts()
{
    // The title the home screen shows for groups.
    static const FeatureTable table = {
        { QStringLiteral("ar"),
            {
                { QStringLiteral("grp.title"), QStringLiteral("مجموعات العائلة") },
            } },
        { QStringLiteral("de"),
            {
                { QStringLiteral("grp.title"), QStringLiteral("Familiengruppen") },
            } },
        { QStringLiteral("en"),
            {
                { QStringLiteral("grp.title"), QStringLiteral("Family groups") },
            } },
        { QStringLiteral("es"),
            {
                { QStringLiteral("grp.title"), QStringLiteral("Grupos familiares") },
            } },
        { QStringLiteral("fr"),
            {
                { QStringLiteral("grp.title"), QStringLiteral("Groupes familiaux") },
            } },
        { QStringLiteral("id"),
            {
                { QStringLiteral("grp.title"), QStringLiteral("Grup keluarga") },
            } },
        { QStringLiteral("ja"),
            {
                { QStringLiteral("grp.title"), QStringLiteral("家族グループ") },
            } },
        { QStringLiteral("ko"),
            {
                { QStringLiteral("grp.title"), QStringLiteral("가족 그룹") },
            } },
        { QStringLiteral("pt"),
            {
                { QStringLiteral("grp.title"), QStringLiteral("Grupos familiares") },
            } },
        { QStringLiteral("ru"),
            {
                { QStringLiteral("grp.title"), QStringLiteral("Семейные группы") },
            } },
        { QStringLiteral("th"),
            {
                { QStringLiteral("grp.title"), QStringLiteral("กลุ่มครอบครัว") },
            } },
        { QStringLiteral("vi"),
            {
                { QStringLiteral("grp.title"), QStringLiteral("Nhóm gia đình") },
            } },
        { QStringLiteral("zh"),
            {
                { QStringLiteral("grp.title"), QStringLiteral("家庭群组") },
            } },
    };
    return table;
}

QString gk(const QString &key, const FeatureArgs &args)
{
    return featureText(groupTexts(), key, args);
}

} // namespace hvt
