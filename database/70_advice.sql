-- Advice texts printed in the assessment report, written for the person assessed.
-- They follow the Chinese guidelines for hypertension (2018 revision), for the prevention and
-- treatment of dyslipidaemia in adults (2016 revision), for the prevention and control of
-- overweight and obesity (WS/T 428-2013), for metabolic syndrome (Chinese Diabetes Society) and
-- for non-alcoholic fatty liver disease (2018 revision), and the Dietary Guidelines for Chinese
-- Residents (2022: salt below 5 g a day, the one figure for salt throughout the report). They are general health advice and do not replace a doctor's consultation.
--
-- xiangm 'gaoxyjb' with jib: advice of a blood-pressure grade (the ungraded situations and the
-- reworded normal and metabolic texts come with upgrade/0010_clinical_advice.sql).
-- jib alone (xiangm 'dxzhz'): advice of a metabolic-disorder level.
-- xiangm TC / TG / HDL-C / LDL-C / TZZS / YAOW with zhuangt: advice of an examination judgement;
-- xiangm ZIFG with zhuangt: advice of a fatty-liver ultrasound finding.

-- Blood pressure
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('gaoxyjb', null, '0级', '您本次测得的血压未达到高血压的诊断标准（收缩压≥140mmHg和/或舒张压≥90mmHg）。理想血压为收缩压90～119mmHg、舒张压60～79mmHg。若图中提示收缩压或舒张压异常，说明血压偏离了正常范围，请在安静休息15分钟后复测，血压偏低并有头晕、乏力者或舒张压持续偏高者请到心内科进一步检查。平时请保持清淡少盐饮食（每日食盐不超过5克），规律运动，控制体重，戒烟限酒，保证充足睡眠，每年至少测量一次血压。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('gaoxyjb', null, '1级', '您的血压属于1级高血压（收缩压140～159mmHg和/或舒张压90～99mmHg）。请先在不同日子里复测血压，确认后到医院就诊，评估心、脑、肾等靶器官情况。生活方式干预是治疗的基础：每日食盐不超过5克，多吃新鲜蔬菜水果和低脂奶制品，减少肥肉和油炸食品；体重超标者应减重；每周进行5次以上、每次30分钟的中等强度有氧运动；戒烟限酒，保持心情舒畅。经3个月生活方式干预血压仍不低于140/90mmHg，或同时有糖尿病、冠心病等疾病者，应在医生指导下服用降压药物，并坚持家庭自测血压。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('gaoxyjb', null, '2级', '您的血压属于2级高血压（收缩压160～179mmHg和/或舒张压100～109mmHg），心脑血管疾病的危险明显增加。请尽快到医院心内科就诊，在医生指导下开始规范的降压药物治疗，一般目标为140/90mmHg以下，能耐受者可降至130/80mmHg以下。请按时服药，不可自行停药或随意换药，每天早晚自测血压并记录。同时坚持低盐饮食（每日食盐不超过5克）、控制体重、规律运动、戒烟限酒、避免情绪激动和过度劳累，定期复查血脂、血糖、肾功能和心电图。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('gaoxyjb', null, '3级', '您的血压属于3级高血压（收缩压≥180mmHg和/或舒张压≥110mmHg），发生脑卒中、心肌梗死、心力衰竭和肾功能损害的危险很高。请立即到医院就诊，在医生指导下服用降压药物，通常需要联合用药，使血压平稳下降。如出现剧烈头痛、胸痛、呼吸困难、视物模糊、肢体麻木或无力、言语不清等情况，请立即拨打急救电话。请严格低盐饮食，戒烟戒酒，避免用力排便、剧烈运动和情绪激动，坚持每天测量血压并定期随诊。');

-- Metabolic disorder
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('dxzhz', null, '目前没有代谢紊乱现象', '在体重指数、甘油三酯、高密度脂蛋白胆固醇、血压和空腹血糖五项指标中，您异常的项目不超过两项，目前没有代谢紊乱（代谢综合征）现象。请继续保持合理膳食、适量运动、戒烟限酒和心理平衡的健康生活方式，已有个别指标异常者应针对该指标积极改善，并每年复查一次。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('dxzhz', null, '危险', '在体重指数、甘油三酯、高密度脂蛋白胆固醇、血压和空腹血糖五项指标中，您有三项异常，已符合代谢紊乱（代谢综合征）的诊断条件，今后发生糖尿病、冠心病和脑卒中的危险明显增加。代谢紊乱的核心是腹型肥胖和胰岛素抵抗，治疗的根本是改变生活方式：控制总热量，少吃油脂、甜食和精米白面，多吃蔬菜和粗粮；每周至少150分钟中等强度运动；在半年到一年内将体重减轻5%～10%；戒烟限酒。请到医院内分泌科就诊，每3～6个月复查血压、血脂和血糖。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('dxzhz', null, 'I高度危险', '在体重指数、甘油三酯、高密度脂蛋白胆固醇、血压和空腹血糖五项指标中，您有四项异常，代谢紊乱程度较重，属于心脑血管疾病和糖尿病的高度危险人群。请尽快到医院内分泌科或心内科就诊，在医生指导下对血压、血脂、血糖进行综合治疗，必要时使用药物。同时严格控制饮食总热量和脂肪摄入，坚持每天运动，减轻体重，戒烟限酒，每1～3个月复查一次相关指标。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('dxzhz', null, 'II高度危险', '在体重指数、甘油三酯、高密度脂蛋白胆固醇、血压和空腹血糖五项指标中，您五项全部异常，代谢紊乱程度严重，发生糖尿病、冠心病、脑卒中的危险极高。请立即到医院就诊，接受降压、调脂、降糖的规范化综合治疗，并在医生和营养师指导下制订减重和运动计划。请严格戒烟限酒，按时服药，定期复查，出现胸闷胸痛、头晕头痛、肢体无力等症状时及时就医。');

-- Total cholesterol
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('TC', '↑', null, '您的总胆固醇偏高，胆固醇过高会沉积在血管壁上形成动脉粥样硬化斑块，增加冠心病和脑卒中的危险。请减少动物内脏、蛋黄、肥肉、动物油和油炸食品的摄入，每天烹调油不超过25克，多吃蔬菜、水果、燕麦、豆类等富含膳食纤维的食物；坚持有氧运动，控制体重，戒烟。3个月后复查血脂，如仍偏高或同时有高血压、糖尿病等危险因素，请在医生指导下服用调脂药物。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('TC', '↓', null, '您的总胆固醇偏低。胆固醇是细胞膜和多种激素的原料，长期过低可能与营养不良、甲状腺功能亢进、肝脏疾病或贫血有关。请保证均衡饮食，适量摄入鱼、瘦肉、蛋类和奶类，如有消瘦、乏力等不适，请到医院查明原因。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('TC', '正常', null, '您的总胆固醇在正常范围内。请继续保持低脂、清淡的饮食和规律运动，40岁以上者每年检查一次血脂。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('TC', '不超标', null, '您的总胆固醇没有超过正常上限。请继续保持低脂、清淡的饮食和规律运动，每年检查一次血脂。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('TC', '未测', null, '您本次没有检测总胆固醇。血脂异常通常没有症状，只有通过抽血化验才能发现，建议您空腹抽血检查血脂四项，40岁以上者每年检查一次。');

-- Triglycerides
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('TG', '↑', null, '您的甘油三酯偏高，这与进食过多的主食、甜食、饮酒和肥胖关系密切，并可增加动脉粥样硬化和急性胰腺炎的危险。请控制每餐主食量，少吃甜食、含糖饮料和油腻食物，限制饮酒或戒酒，多吃蔬菜和鱼类；坚持每天30分钟以上的中等强度运动，减轻体重。甘油三酯超过5.6mmol/L者应尽快就医，在医生指导下服药。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('TG', '↓', null, '您的甘油三酯偏低，多数情况下没有临床意义，也可见于营养不良或甲状腺功能亢进。请保证饮食均衡，如伴有明显消瘦、心慌等不适，请到医院检查。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('TG', '正常', null, '您的甘油三酯在正常范围内。请继续控制甜食和饮酒，保持适量运动和正常体重。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('TG', '不超标', null, '您的甘油三酯没有超过正常上限。请继续控制甜食和饮酒，保持适量运动和正常体重。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('TG', '未测', null, '您本次没有检测甘油三酯。建议空腹12小时后抽血检查血脂，检查前一天晚餐清淡，避免饮酒。');

-- HDL cholesterol
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('HDL-C', '↑', null, '您的高密度脂蛋白胆固醇较高。高密度脂蛋白能把血管中的胆固醇运回肝脏，被称为“好胆固醇”，较高时一般对心血管有保护作用，请继续保持健康的生活方式。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('HDL-C', '↓', null, '您的高密度脂蛋白胆固醇偏低。高密度脂蛋白是对血管有保护作用的“好胆固醇”，偏低时冠心病的危险增加。吸烟、肥胖、缺乏运动和高糖饮食都会使它降低。请戒烟，坚持每周5次以上、每次30分钟以上的有氧运动，减轻体重，少吃甜食和精制米面，适量食用鱼类、坚果和植物油。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('HDL-C', '正常', null, '您的高密度脂蛋白胆固醇在正常范围内。坚持运动、不吸烟、控制体重有助于保持它的水平。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('HDL-C', '不超标', null, '您的高密度脂蛋白胆固醇在正常范围内。坚持运动、不吸烟、控制体重有助于保持它的水平。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('HDL-C', '未测', null, '您本次没有检测高密度脂蛋白胆固醇。它是评估冠心病危险的重要指标，建议下次检查血脂时一并检测。');

-- LDL cholesterol
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('LDL-C', '↑', null, '您的低密度脂蛋白胆固醇偏高。低密度脂蛋白是导致动脉粥样硬化的主要“坏胆固醇”，降低它是预防冠心病和脑卒中的首要目标。请减少饱和脂肪和胆固醇的摄入（肥肉、动物内脏、奶油、油炸食品），多吃蔬菜、水果、全谷物和豆制品，坚持运动，戒烟，控制体重。请到医院评估心血管危险，在医生指导下决定是否需要服用他汀类等调脂药物，并定期复查。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('LDL-C', '↓', null, '您的低密度脂蛋白胆固醇偏低，对心血管一般是有利的；如并非服用调脂药物所致，且伴有消瘦、乏力，请到医院排除营养不良、甲状腺或肝脏疾病。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('LDL-C', '正常', null, '您的低密度脂蛋白胆固醇在正常范围内。请继续保持低脂饮食和规律运动，定期复查血脂。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('LDL-C', '不超标', null, '您的低密度脂蛋白胆固醇没有超过正常上限。请继续保持低脂饮食和规律运动，定期复查血脂。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('LDL-C', '未测', null, '您本次没有检测低密度脂蛋白胆固醇。它是评估和治疗血脂异常的主要指标，建议下次检查血脂时一并检测。');

-- Body mass index
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('TZZS', '↑', null, '您的体重指数超过了正常范围（中国成人正常为18.5～24（不含24），24～28（不含28）为超重，28及以上为肥胖）。超重和肥胖会增加高血压、糖尿病、血脂异常、冠心病和脂肪肝的危险。建议每天减少300～500千卡的热量摄入：减少主食和油脂，不喝含糖饮料，晚餐清淡且不过饱；每周至少进行150分钟中等强度运动，并配合力量练习。减重以每月1～2公斤为宜，先争取在半年内减轻原体重的5%～10%。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('TZZS', '↓', null, '您的体重指数低于18.5，属于体重过低。体重过低可能导致免疫力下降、贫血和骨质疏松。请保证每日三餐规律，适当增加主食、鱼、蛋、瘦肉、奶类和豆制品的摄入，配合适量的力量练习增加肌肉；如近期体重明显下降，请到医院检查原因。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('TZZS', '正常', null, '您的体重指数在正常范围内（18.5～24（不含24））。请继续保持平衡膳食和规律运动，维持现有体重。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('TZZS', '不超标', null, '您的体重指数没有超过正常上限。请继续保持平衡膳食和规律运动，维持现有体重。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('TZZS', '未测', null, '您本次没有测量身高和体重，无法计算体重指数。体重指数＝体重（公斤）÷身高（米）的平方，建议您定期测量，中国成人的正常范围为18.5～24（不含24）。');

-- Waist
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('YAOW', '↑', null, '您的腰围超标（男性≥90厘米、女性≥85厘米为中心性肥胖）。腹部脂肪堆积比全身肥胖更容易引起糖尿病、高血压、血脂异常和心脑血管疾病。请控制饮食总热量，少吃油炸食品、甜食和夜宵，限制饮酒；坚持快走、慢跑、游泳等有氧运动，每周5次以上、每次30分钟以上，并配合腰腹部力量练习，争取使腰围逐步降到正常范围。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('YAOW', '↓', null, '您的腰围低于参考范围，请结合体重指数判断是否体重过低，注意饮食均衡，保证足够的蛋白质和能量摄入。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('YAOW', '正常', null, '您的腰围在正常范围内。请继续保持合理饮食和规律运动，防止腹部脂肪堆积。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('YAOW', '不超标', null, '您的腰围没有超标（男性应小于90厘米、女性应小于85厘米）。请继续保持合理饮食和规律运动，防止腹部脂肪堆积。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('YAOW', '未测', null, '您本次没有测量腰围。腰围是判断腹型肥胖最简便的指标，测量时站立、平静呼气，用软尺经肚脐上方1厘米水平绕腹一周，男性应小于90厘米，女性应小于85厘米。');

-- Fatty liver (ultrasound)
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('ZIFG', '无', null, '您的B超检查未发现脂肪肝。请继续保持合理饮食、适量运动和正常体重，少饮酒，以预防脂肪肝的发生。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('ZIFG', '轻度', null, '您的B超提示轻度脂肪肝。轻度脂肪肝通过改变生活方式完全可以逆转：请减少油腻食物、甜食和含糖饮料，戒酒，多吃蔬菜和粗粮；坚持每天30分钟以上的有氧运动，超重者争取减轻体重的5%～10%。请每6～12个月复查肝功能和腹部B超。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('ZIFG', '中度', null, '您的B超提示中度脂肪肝，肝细胞内脂肪堆积较多，可能伴有肝功能异常，并常与肥胖、血脂异常和糖尿病同时存在。请严格戒酒，控制饮食总热量和脂肪摄入，坚持规律运动，逐步减轻体重。请到医院消化科或肝病科就诊，检查肝功能、血脂和血糖，在医生指导下治疗，每3～6个月复查一次。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('ZIFG', '重度', null, '您的B超提示重度脂肪肝，有发展为脂肪性肝炎、肝纤维化甚至肝硬化的危险。请尽快到医院消化科或肝病科就诊，全面检查肝功能和肝脏纤维化程度，在医生指导下治疗。必须戒酒，严格控制饮食，在医生指导下循序渐进地运动和减重，不要自行服用“护肝药”或偏方，定期复查。');
insert into qavo_sjzd_ts (xiangm, zhuangt, jib, tis) values ('ZIFG', '未测', null, '您本次没有做腹部B超检查，无法判断有无脂肪肝。脂肪肝早期多无症状，超重、腰围超标、血脂或转氨酶异常及经常饮酒者，建议做一次腹部B超。');
