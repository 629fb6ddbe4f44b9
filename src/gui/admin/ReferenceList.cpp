#include "ReferenceList.h"

#include <QStringList>

#include <iterator>

namespace ovantis::gui {

namespace {

// Risk prediction and coronary prevention, cholesterol guidelines, epidemiology, hypertension,
// stroke, lipids, diabetes, nutrition and laboratory reference values, in that order.
const char* const kPublications[] = {
    "Wilson PWF, D'Agostino RB, Levy D, Belanger AM, Silbershatz H, Kannel WB. Prediction of "
    "coronary heart disease using risk factor categories. Circulation, 1998, 97(18): 1837-1847.",
    "Kannel WB, McGee D, Gordon T. A general cardiovascular risk profile: the Framingham Study. "
    "American Journal of Cardiology, 1976, 38(1): 46-51.",
    "Anderson KM, Odell PM, Wilson PWF, Kannel WB. Cardiovascular disease risk profiles. "
    "American Heart Journal, 1991, 121(1 Pt 2): 293-298.",
    "Conroy RM, Pyörälä K, Fitzgerald AP, et al. Estimation of ten-year risk of fatal "
    "cardiovascular disease in Europe: the SCORE project. European Heart Journal, 2003, 24(11): "
    "987-1003.",
    "Wu Y, Liu X, Li X, et al. Estimation of 10-year risk of fatal and nonfatal ischemic "
    "cardiovascular diseases in Chinese adults. Circulation, 2006, 114(21): 2217-2225.",
    "Yusuf S, Hawken S, Ounpuu S, et al. Effect of potentially modifiable risk factors associated "
    "with myocardial infarction in 52 countries (the INTERHEART study): case-control study. "
    "Lancet, 2004, 364(9438): 937-952.",
    "Expert Panel on Detection, Evaluation, and Treatment of High Blood Cholesterol in Adults. "
    "Executive summary of the Third Report of the National Cholesterol Education Program (NCEP) "
    "Expert Panel on Detection, Evaluation, and Treatment of High Blood Cholesterol in Adults "
    "(Adult Treatment Panel III). JAMA, 2001, 285(19): 2486-2497.",
    "Grundy SM, Cleeman JI, Merz CNB, et al. Implications of recent clinical trials for the "
    "National Cholesterol Education Program Adult Treatment Panel III guidelines. Circulation, "
    "2004, 110(2): 227-239.",
    "Lewington S, Clarke R, Qizilbash N, Peto R, Collins R; Prospective Studies Collaboration. "
    "Age-specific relevance of usual blood pressure to vascular mortality: a meta-analysis of "
    "individual data for one million adults in 61 prospective studies. Lancet, 2002, "
    "360(9349): 1903-1913.",
    "Chobanian AV, Bakris GL, Black HR, et al. The Seventh Report of the Joint National "
    "Committee on Prevention, Detection, Evaluation, and Treatment of High Blood Pressure: the "
    "JNC 7 report. JAMA, 2003, 289(19): 2560-2572.",
    "中国高血压防治指南修订委员会. 中国高血压防治指南2010. 中华心血管病杂志, 2011, 39(7): 579-616.",
    "Wolf PA, D'Agostino RB, Belanger AJ, Kannel WB. Probability of stroke: a risk profile from "
    "the Framingham Study. Stroke, 1991, 22(3): 312-318.",
    "D'Agostino RB, Wolf PA, Belanger AJ, Kannel WB. Stroke risk profile: adjustment for "
    "antihypertensive medication. The Framingham Study. Stroke, 1994, 25(1): 40-43.",
    "中国成人血脂异常防治指南制订联合委员会. 中国成人血脂异常防治指南. 中华心血管病杂志, 2007, "
    "35(5): 390-419.",
    "Alberti KGMM, Zimmet PZ, for the WHO Consultation. Definition, diagnosis and classification "
    "of diabetes mellitus and its complications. Part 1: diagnosis and classification of "
    "diabetes mellitus, provisional report of a WHO consultation. Diabetic Medicine, 1998, "
    "15(7): 539-553.",
    "World Health Organization. Definition, diagnosis and classification of diabetes mellitus "
    "and its complications: report of a WHO consultation. Part 1: diagnosis and classification "
    "of diabetes mellitus. Geneva: WHO, 1999 (WHO/NCD/NCS/99.2).",
    "Lindström J, Tuomilehto J. The diabetes risk score: a practical tool to predict type 2 "
    "diabetes risk. Diabetes Care, 2003, 26(3): 725-731.",
    "Pan XR, Li GW, Hu YH, et al. Effects of diet and exercise in preventing NIDDM in people with "
    "impaired glucose tolerance: the Da Qing IGT and Diabetes Study. Diabetes Care, 1997, "
    "20(4): 537-544.",
    "Knowler WC, Barrett-Connor E, Fowler SE, et al; Diabetes Prevention Program Research Group. "
    "Reduction in the incidence of type 2 diabetes with lifestyle intervention or metformin. "
    "New England Journal of Medicine, 2002, 346(6): 393-403.",
    "中华医学会糖尿病学分会. 中国2型糖尿病防治指南(2013年版). 中华糖尿病杂志, 2014, 6(7): 447-498.",
    "Appel LJ, Moore TJ, Obarzanek E, et al; DASH Collaborative Research Group. A clinical trial "
    "of the effects of dietary patterns on blood pressure. New England Journal of Medicine, "
    "1997, 336(16): 1117-1124.",
    "中国营养学会. 中国居民膳食指南(2016). 北京: 人民卫生出版社, 2016.",
    "中国营养学会. 中国居民膳食营养素参考摄入量 Chinese DRIs. 北京: 中国轻工业出版社, 2000.",
    "叶应妩, 王毓三, 申子瑜 主编. 全国临床检验操作规程(第3版). 南京: 东南大学出版社, 2006.",
};

struct Association
{
    const char* name;
    const char* url;
    const char* subject;
};

const Association kAssociations[] = {
    {"American Heart Association (美国心脏协会)", "https://www.heart.org", "心脏病与卒中防治"},
    {"American College of Cardiology (美国心脏病学会)", "https://www.acc.org", "心脏病学"},
    {"European Society of Cardiology (欧洲心脏病学会)", "https://www.escardio.org", "心脏病学"},
    {"American Diabetes Association (美国糖尿病协会)", "https://diabetes.org", "糖尿病"},
    {"International Diabetes Federation (国际糖尿病联盟)", "https://idf.org", "糖尿病"},
    {"Academy of Nutrition and Dietetics (美国营养与饮食学会)", "https://www.eatright.org",
     "营养与膳食"},
    {"中国营养学会 (Chinese Nutrition Society)", "https://www.cnsoc.org", "营养与膳食"},
    {"British Heart Foundation (英国心脏基金会)", "https://www.bhf.org.uk", "心脏病"},
    {"American Stroke Association (美国卒中协会)", "https://www.stroke.org", "卒中"},
    {"European Atherosclerosis Society (欧洲动脉粥样硬化学会)", "https://eas-society.org",
     "动脉粥样硬化"},
    {"World Obesity Federation (世界肥胖联盟)", "https://www.worldobesity.org", "肥胖"},
    {"Preventive Cardiovascular Nurses Association (美国预防心血管护士协会)", "https://pcna.net",
     "冠心病预防"},
};

static_assert(std::size(kPublications) == 24 && std::size(kAssociations) == 12);

} // namespace

QString referenceListText()
{
    QStringList entries;
    for (const char* p : kPublications)
        entries << QString::fromUtf8(p);
    for (const Association& a : kAssociations)
        entries << QStringLiteral("%1  网址: %2  主题: %3")
                       .arg(QString::fromUtf8(a.name), QString::fromUtf8(a.url),
                            QString::fromUtf8(a.subject));
    QStringList numbered;
    for (int i = 0; i < entries.size(); ++i)
        numbered << QStringLiteral("%1. %2").arg(i + 1).arg(entries.at(i));
    return numbered.join(QStringLiteral("\n\n"));
}

} // namespace ovantis::gui
