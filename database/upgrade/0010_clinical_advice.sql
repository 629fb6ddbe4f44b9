-- Advice of the blood-pressure page and the metabolic page, second clinical review.
--
-- Blood pressure: a pressure that gets no grade (a high diastolic pressure with a normal
-- systolic one, a low pressure, a pair that contradicts itself, no pressure at all) was given the
-- advice of a normal pressure ("0级"), which told a person at 128/94 that the pressure did not
-- reach the diagnostic threshold. Each situation now has advice of its own (the grading itself is
-- unchanged), and the "0级" advice speaks only of a normal pressure. A person who ticked
-- hypertension or a stroke is given the treatment target by the program instead of these rows.
-- Source: 中国高血压防治指南（2018年修订版）.
--
-- Metabolic disorder: the count is a screening result, not a diagnosis; the texts no longer say
-- that three criteria fulfil the diagnosis, and the risk of getting diabetes is worded for those
-- who do not have it yet.
--
-- Texts are replaced only where they still read as shipped: a centre's own wording is kept; a
-- situation that has advice already keeps it.
update qavo_sjzd_ts set tis = '您本次测得的血压在正常范围内，未达到高血压的诊断标准（收缩压≥140mmHg和/或舒张压≥90mmHg）。理想血压为收缩压90～119mmHg、舒张压60～79mmHg；120～139/80～89mmHg属于正常高值，更需要注意生活方式。平时请保持清淡少盐饮食（每日食盐不超过5克），规律运动，控制体重，戒烟限酒，保证充足睡眠，每年至少测量一次血压。' where xiangm = 'gaoxyjb' and jib = '0级' and tis = '您本次测得的血压未达到高血压的诊断标准（收缩压≥140mmHg和/或舒张压≥90mmHg）。理想血压为收缩压90～119mmHg、舒张压60～79mmHg。若图中提示收缩压或舒张压异常，说明血压偏离了正常范围，请在安静休息15分钟后复测，血压偏低并有头晕、乏力者或舒张压持续偏高者请到心内科进一步检查。平时请保持清淡少盐饮食（每日食盐不超过5克），规律运动，控制体重，戒烟限酒，保证充足睡眠，每年至少测量一次血压。';
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) select 'gaoxyjb', null, '舒张压升高', '您本次测得的收缩压在正常范围内，舒张压高于正常（图中该柱为未分级的舒张压，高度为0）。按本报告的分级方法，收缩压正常时不定高血压级别；但舒张压持续≥90mmHg本身已达到高血压的诊断标准（单纯舒张期高血压，多见于中青年，常与超重、饮酒、精神紧张有关）。请在不同日子里、安静休息5分钟后复测血压，或在家自测一周；若舒张压仍≥90mmHg，请到心内科就诊。平时每日食盐不超过5克，控制体重，限酒，规律运动，保证睡眠。'
    where not exists (select 1 from qavo_sjzd_ts where xiangm = 'gaoxyjb' and jib = '舒张压升高');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) select 'gaoxyjb', null, '血压偏低', '您本次测得的血压偏低（收缩压低于90mmHg和/或舒张压低于60mmHg，图中该柱为未分级的血压值，高度为0）。平时没有不适者多属体质性低血压，一般不需要治疗；如有头晕、乏力、眼前发黑，尤其在起立时出现，或正在服用降压药、利尿药，请到医院查明原因，必要时调整用药。请保证饮水和营养，起床、起立时动作放慢。'
    where not exists (select 1 from qavo_sjzd_ts where xiangm = 'gaoxyjb' and jib = '血压偏低');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) select 'gaoxyjb', null, '血压异常', '您本次测得的收缩压和舒张压不符合通常的关系（收缩压偏低而舒张压偏高），可能是测量或记录有误。请在安静休息5分钟后重新测量，必要时到医院复查。'
    where not exists (select 1 from qavo_sjzd_ts where xiangm = 'gaoxyjb' and jib = '血压异常');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) select 'gaoxyjb', null, '血压未测', '您本次没有测量血压，无法判断血压级别。高血压早期往往没有症状，18岁以上的成年人至少每年测量一次血压；请补测后重新评估。'
    where not exists (select 1 from qavo_sjzd_ts where xiangm = 'gaoxyjb' and jib = '血压未测');
update qavo_sjzd_ts set tis = '在体重指数、甘油三酯、高密度脂蛋白胆固醇、血压和空腹血糖五项筛查指标中，您有三项达到切点，已达到代谢紊乱（代谢综合征）的筛查标准。这是一项筛查结果，不是诊断：是否为代谢综合征，需要医生结合复查结果判断。代谢紊乱使冠心病和脑卒中的危险明显增加，尚未患糖尿病者今后患糖尿病的危险也明显增加。代谢紊乱的核心是腹型肥胖和胰岛素抵抗，改善的根本是改变生活方式：控制总热量，少吃油脂、甜食和精米白面，多吃蔬菜和粗粮；每周至少150分钟中等强度运动；在半年到一年内将体重减轻5%～10%；戒烟限酒。请到医院内分泌科就诊，每3～6个月复查血压、血脂和血糖。' where xiangm = 'dxzhz' and jib = '危险' and tis = '在体重指数、甘油三酯、高密度脂蛋白胆固醇、血压和空腹血糖五项指标中，您有三项异常，已符合代谢紊乱（代谢综合征）的诊断条件，今后发生糖尿病、冠心病和脑卒中的危险明显增加。代谢紊乱的核心是腹型肥胖和胰岛素抵抗，治疗的根本是改变生活方式：控制总热量，少吃油脂、甜食和精米白面，多吃蔬菜和粗粮；每周至少150分钟中等强度运动；在半年到一年内将体重减轻5%～10%；戒烟限酒。请到医院内分泌科就诊，每3～6个月复查血压、血脂和血糖。';
update qavo_sjzd_ts set tis = '在体重指数、甘油三酯、高密度脂蛋白胆固醇、血压和空腹血糖五项筛查指标中，您有四项达到切点，代谢紊乱程度较重，属于冠心病和脑卒中的高度危险人群，尚未患糖尿病者也是糖尿病的高危人群。这是筛查结果，请尽快到医院内分泌科或心内科就诊，由医生确诊并对血压、血脂、血糖进行综合管理，必要时使用药物。同时严格控制饮食总热量和脂肪摄入，坚持每天运动，减轻体重，戒烟限酒，每1～3个月复查一次相关指标。' where xiangm = 'dxzhz' and jib = 'I高度危险' and tis = '在体重指数、甘油三酯、高密度脂蛋白胆固醇、血压和空腹血糖五项指标中，您有四项异常，代谢紊乱程度较重，属于心脑血管疾病和糖尿病的高度危险人群。请尽快到医院内分泌科或心内科就诊，在医生指导下对血压、血脂、血糖进行综合治疗，必要时使用药物。同时严格控制饮食总热量和脂肪摄入，坚持每天运动，减轻体重，戒烟限酒，每1～3个月复查一次相关指标。';
update qavo_sjzd_ts set tis = '在体重指数、甘油三酯、高密度脂蛋白胆固醇、血压和空腹血糖五项筛查指标中，您五项全部达到切点，代谢紊乱程度严重，发生冠心病、脑卒中的危险很高，尚未患糖尿病者今后患糖尿病的危险也很高。这是筛查结果，请尽快到医院就诊，由医生确诊并进行降压、调脂、控制血糖的综合治疗，在医生和营养师指导下制订减重和运动计划。请严格戒烟限酒，按时服药，定期复查，出现胸闷胸痛、头晕头痛、肢体无力等症状时及时就医。' where xiangm = 'dxzhz' and jib = 'II高度危险' and tis = '在体重指数、甘油三酯、高密度脂蛋白胆固醇、血压和空腹血糖五项指标中，您五项全部异常，代谢紊乱程度严重，发生糖尿病、冠心病、脑卒中的危险极高。请立即到医院就诊，接受降压、调脂、降糖的规范化综合治疗，并在医生和营养师指导下制订减重和运动计划。请严格戒烟限酒，按时服药，定期复查，出现胸闷胸痛、头晕头痛、肢体无力等症状时及时就医。';
